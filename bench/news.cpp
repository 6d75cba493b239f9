// News parsing, off the main loop: two 20-item outlet feeds, and a 2 MiB response (the size cap).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text/Log.h"
#include "wrist/NewsFeed.h"

namespace {

// Items numbered 0 to items-1 come first; padding then carries on from the same counter, so no
// headline number repeats. Padding stops at the first whole item that reaches padTo, so the text
// ends a little above that size.
std::string Feed(const std::string& outlet, int items, size_t padTo = 0) {
    std::string s = "<?xml version=\"1.0\"?><rss><channel><title>" + outlet + "</title>";
    int k = 0;
    auto item = [&](int n) {
        // Within CDATA, XML leaves the entities and the p and a tags as plain text, so they reach
        // the parser's output undecoded by XML itself.
        return "<item><title><![CDATA[" + outlet + " &amp; headline number " + std::to_string(n) +
               "]]></title><description><![CDATA[<p>A summary of the story with <a href=\"x\">a link</a>" +
               " and &quot;quotes&quot; &agrave; la carte, long enough to be cut at one hundred and two " +
               "characters.</p>]]></description></item>";
    };
    for (; k < items; ++k) s += item(k);
    while (s.size() < padTo) s += item(k++);
    return s + "</channel></rss>";
}

void BM_ParseTwoOutlets(benchmark::State& state) {
    const std::vector<std::string> docs = {Feed("ANSA", 20), Feed("RaiNews", 20)};
    const std::vector<std::string> names = {"ANSA", "RaiNews"};
    for (auto _ : state) benchmark::DoNotOptimize(jv::NewsFeed::Parse(docs, names, 16));
}
BENCHMARK(BM_ParseTwoOutlets)->Unit(benchmark::kMillisecond);

void BM_ParseTwoMiB(benchmark::State& state) {
    const std::vector<std::string> docs = {Feed("Big", 0, size_t{2} * 1024 * 1024)};
    for (auto _ : state) benchmark::DoNotOptimize(jv::NewsFeed::Parse(docs, {""}, 16));
}
BENCHMARK(BM_ParseTwoMiB)->Unit(benchmark::kMillisecond);

void BM_ParseTwoMiBUnclosed(benchmark::State& state) {
    std::string doc = Feed("Open", 3);
    // The closing channel and rss tags take 16 characters; the 17th cut is the last item's final
    // bracket. Changing Feed's ending means changing this number.
    doc.resize(doc.size() - 17);
    while (doc.size() < size_t{2} * 1024 * 1024) doc += "<item><title>never closed</title> ";
    const std::vector<std::string> docs = {doc};
    // Printing would otherwise be timed along with the parse.
    jv::Log::SetPrintEnabled(false); // one warning per parse
    for (auto _ : state) benchmark::DoNotOptimize(jv::NewsFeed::Parse(docs, {"Open"}, 16));
}
BENCHMARK(BM_ParseTwoMiBUnclosed)->Unit(benchmark::kMillisecond);

} // namespace
