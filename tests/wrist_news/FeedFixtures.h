#pragma once
// RSS documents for the news tests, written the way outlets and the news search write them.
#include <string>
#include <vector>

namespace jv::test {

inline std::string RssItem(const std::string& title, const std::string& description = "",
                           const std::string& source = "") {
    std::string s = "<item>\n  <title>" + title + "</title>\n  <link>https://example.invalid/a</link>\n";
    if (!description.empty()) s += "  <description>" + description + "</description>\n";
    if (!source.empty()) s += "  <source url=\"https://example.invalid\">" + source + "</source>\n";
    return s + "</item>\n";
}

inline std::string Rss(const std::string& channelTitle, const std::vector<std::string>& items) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>" +
                    channelTitle + "</title>\n<link>https://example.invalid</link>\n";
    for (const std::string& i : items) s += i;
    return s + "</channel>\n</rss>\n";
}

// An outlet's feed of n items titled "<prefix> notizia numero k" with a short description.
inline std::string OutletFeed(const std::string& prefix, int n) {
    std::vector<std::string> items;
    for (int k = 0; k < n; ++k)
        items.push_back(RssItem(prefix + " notizia numero " + std::to_string(k),
                                "<![CDATA[<p>Dettagli della notizia " + std::to_string(k) + "</p>]]>"));
    return Rss(prefix + " - Ultima ora", items);
}

} // namespace jv::test
