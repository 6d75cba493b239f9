#pragma once
// JSON records: plain structs whose public fields are the keys.
//
//   struct Medal { std::string id; int count = 0; };
//   JV_JSON_RECORD(Medal, id, count)          // at namespace scope, in the record's namespace
//
//   std::string text = ToJson(medal);         // compact, keys in field order, "." decimal mark
//   Medal m;
//   if (!FromJson(text, m)) Log::Warning(...); // m is a fresh Medal{} when the text is unreadable
//
// Reading: a missing key keeps the field's default; a value of the wrong type (or a number the field
// cannot hold) makes the whole text unreadable. Floats are written as the shortest decimal that reads
// back to the same float, so they round-trip exactly; NaN and infinities, which JSON lacks, are
// written as the strings "NaN", "Infinity" and "-Infinity". Fields may be bool, integers, float,
// double, std::string, other records and std::vector of any of these; other types go through
// nlohmann-json's own conversions.
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace jv {

// Parses text; nullopt for anything that is not valid JSON. Never throws.
std::optional<nlohmann::json> ParseJson(std::string_view text);

// Compact text of a value. Invalid UTF-8 in a string would make the serialiser throw; it is replaced.
std::string DumpJson(const nlohmann::ordered_json& j);

namespace json_detail {

template <class J>
concept JsonValue = std::same_as<J, nlohmann::json> || std::same_as<J, nlohmann::ordered_json>;

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The double whose shortest text reads back as f (so 0.1f is written "0.1", not 0.10000000149011612).
double ShortestDouble(float f);
// d rounded to the nearest float; nullopt when it is too large for one. (Text such as "3.4028235e38",
// the shortest form of the largest float, lies just above it as a double and must still read back.)
std::optional<float> NarrowToFloat(double d);
// NaN/Infinity/-Infinity as strings; empty for finite values.
const char* NonFiniteName(double v);
// The value of one of the non-finite names; nullopt for any other text.
std::optional<double> NonFiniteValue(const std::string& name);

// Reads a number or one of the non-finite names; throws Unreadable otherwise.
template <JsonValue J>
double ReadNumber(const J& j) {
    if (j.is_number()) return j.template get<double>();
    if (j.is_string()) {
        if (auto v = NonFiniteValue(j.template get_ref<const std::string&>())) return *v;
    }
    throw Unreadable("not a number");
}

template <JsonValue J, class T>
void Write(J& j, const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
        if (const char* name = NonFiniteName(static_cast<double>(v)); *name) {
            j = name;
        } else if constexpr (std::is_same_v<T, float>) {
            j = ShortestDouble(v);
        } else {
            j = v;
        }
    } else if constexpr (IsVector<T>::value) {
        j = J::array();
        for (const typename T::value_type& e : v) {
            J item;
            Write(item, e);
            j.push_back(std::move(item));
        }
    } else {
        j = v;
    }
}

template <JsonValue J, class T>
void Read(const J& j, T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) throw Unreadable("not a boolean");
        v = j.template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        using L = std::numeric_limits<T>;
        if (j.is_number_unsigned()) {
            auto u = j.template get<uint64_t>();
            if (u > static_cast<uint64_t>(L::max())) throw Unreadable("integer out of range");
            v = static_cast<T>(u);
        } else if (j.is_number_integer()) {
            auto i = j.template get<int64_t>();
            if constexpr (L::is_signed) {
                if (i < static_cast<int64_t>(L::min()) || i > static_cast<int64_t>(L::max()))
                    throw Unreadable("integer out of range");
            } else if (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(L::max())) {
                throw Unreadable("integer out of range");
            }
            v = static_cast<T>(i);
        } else if (j.is_number_float()) {
            // 3.0 is a fine integer; 3.5 or 1e30 is not.
            double d = j.template get<double>();
            // The upper bound is exclusive: max() + 1 is a power of two and so exact as a double.
            if (!(std::trunc(d) == d && d >= static_cast<double>(L::min()) &&
                  d < static_cast<double>(L::max()) + 1.0))
                throw Unreadable("not an integer");
            v = static_cast<T>(d);
        } else {
            throw Unreadable("not a number");
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        double d = ReadNumber(j);
        if constexpr (std::is_same_v<T, float>) {
            std::optional<float> f = NarrowToFloat(d);
            if (!f) throw Unreadable("number out of range");
            v = *f;
        } else {
            v = static_cast<T>(d);
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) throw Unreadable("not a string");
        v = j.template get_ref<const std::string&>();
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) throw Unreadable("not an array");
        v.clear();
        v.reserve(j.size());
        for (const J& item : j) {
            typename T::value_type e{};
            Read(item, e);
            v.push_back(std::move(e));
        }
    } else {
        j.get_to(v);  // records (their from_json) and anything else nlohmann-json knows
    }
}

template <JsonValue J>
void RequireObject(const J& j) {
    if (!j.is_object()) throw Unreadable("not an object");
}

template <JsonValue J, class T>
void ReadField(const J& j, const char* key, T& field) {
    auto it = j.find(key);
    if (it != j.end()) Read(*it, field);  // a missing key keeps the default
}

} // namespace json_detail

// Compact JSON of a record (or any value the record fields may be). Keys keep field order.
template <class T>
std::string ToJson(const T& value) {
    nlohmann::ordered_json j;
    json_detail::Write(j, value);
    return DumpJson(j);
}

// Reads text into out. On unreadable text out becomes a fresh T{} and false is returned; the caller
// logs with its own context. Never throws.
template <class T>
bool FromJson(std::string_view text, T& out) {
    out = T{};
    std::optional<nlohmann::json> parsed = ParseJson(text);
    if (!parsed) return false;
    try {
        json_detail::Read(*parsed, out);
        return true;
    } catch (const std::exception&) {
        out = T{};
        return false;
    }
}

} // namespace jv

#define JV_JSON_DETAIL_PUT(field) ::jv::json_detail::Write(jv_json[#field], jv_record.field);
#define JV_JSON_DETAIL_GET(field) ::jv::json_detail::ReadField(jv_json, #field, jv_record.field);

// Declares the JSON form of a record; use at namespace scope in the record's own namespace.
#define JV_JSON_RECORD(Type, ...)                                                                      \
    template <::jv::json_detail::JsonValue JvJson>                                                    \
    inline void to_json(JvJson& jv_json, const Type& jv_record) {                                     \
        jv_json = JvJson::object();                                                                   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(JV_JSON_DETAIL_PUT, __VA_ARGS__))                    \
    }                                                                                                 \
    template <::jv::json_detail::JsonValue JvJson>                                                    \
    inline void from_json(const JvJson& jv_json, Type& jv_record) {                                   \
        ::jv::json_detail::RequireObject(jv_json);                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(JV_JSON_DETAIL_GET, __VA_ARGS__))                    \
    }
