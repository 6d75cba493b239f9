#include "platform/store/Json.h"

#include <charconv>

namespace jv {

std::optional<nlohmann::json> ParseJson(std::string_view text) {
    try {
        nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string DumpJson(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace json_detail {

double ShortestDouble(float f) {
    char buf[32];
    auto written = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0.0;
    auto read = std::from_chars(buf, written.ptr, d);
    // Reading the text as a double and then narrowing rounds twice; should that ever land on another
    // float, the float's exact value is kept instead (longer text, same number).
    if (written.ec != std::errc() || read.ec != std::errc() || NarrowToFloat(d) != f ||
        std::signbit(d) != std::signbit(f))
        return static_cast<double>(f);
    return d;
}

std::optional<float> NarrowToFloat(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    constexpr double kOverflow = 0x1.ffffffp127;  // halfway between the largest float and the next power
    if (!std::isfinite(d)) return static_cast<float>(d);
    if (std::fabs(d) >= kOverflow) return std::nullopt;
    if (std::fabs(d) > kMax) return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(d));
    return static_cast<float>(d);
}

const char* NonFiniteName(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return "";
}

std::optional<double> NonFiniteValue(const std::string& name) {
    if (name == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (name == "Infinity") return std::numeric_limits<double>::infinity();
    if (name == "-Infinity") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

} // namespace json_detail
} // namespace jv
