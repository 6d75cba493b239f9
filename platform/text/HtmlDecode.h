#pragma once
// HTML character references decoded in one pass: the HTML 4 named entities and "&apos;", decimal
// ("&#233;") and hexadecimal ("&#xE9;") forms. An unknown or broken reference (no ";", a bad digit)
// stays as it is; a numeric one for 0, a surrogate or a value above U+10FFFF gives U+FFFD. The result
// is never decoded again, so "&amp;lt;" gives "&lt;".
#include <string>
#include <string_view>

namespace jv {

std::string HtmlDecode(std::string_view text);

} // namespace jv
