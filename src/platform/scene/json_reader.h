#pragma once
// Fills plain records from JSON by field name. A record lists its fields once:
//
//   struct Position {
//     int32_t x = 0, y = 0;
//     template <class F> void JsonFields(F& f) { f("x", x); f("y", y); }
//   };
//
// A key that is absent keeps the field's value from construction; unknown keys are ignored.
// Supported field types: bool, integers and floats (range-checked), double, std::string,
// std::vector<T>, std::optional<T> (JSON null or absent leaves it empty), and records.
// Malformed JSON and values of the wrong type are reported as a message naming the source,
// the field path and what was found; nothing throws out of the reader.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/json_value.h"

namespace zl {

// Why JSON text could not be parsed: where the offending token begins (1-based) and what is
// wrong with it (bad syntax, invalid UTF-8, a number beyond a double's range).
struct JsonTextError {
  int line = 1;
  int column = 1;
  std::string what;
};

// Parses JSON text without letting any exception of the JSON library escape.
bool ParseJson(std::string_view text, Json& out, JsonTextError& error);

// A value read from outside data, or the reason it could not be read.
template <class T>
struct Parsed {
  std::optional<T> value;
  std::string error;
  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }
  static Parsed Fail(std::string message) { return Parsed{std::nullopt, std::move(message)}; }
};

namespace json_detail {

template <class T, class = void>
struct IsRecord : std::false_type {};
struct FieldProbe {
  template <class V>
  void operator()(const char*, V&) {}
};
template <class T>
struct IsRecord<T, std::void_t<decltype(std::declval<T&>().JsonFields(std::declval<FieldProbe&>()))>> : std::true_type {
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

std::string Describe(const Json& j);

struct Reader {
  std::string path;  // field path of the value being read, for messages
  std::string error;

  bool Fail(const char* expected, const Json& j) {
    error = (path.empty() ? std::string("top level") : path) + ": expected " + expected + ", found " + Describe(j);
    return false;
  }

  template <class T>
  bool Read(const Json& j, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
      if (!JsonIsBool(j)) return Fail("true or false", j);
      out = JsonBool(j);
    } else if constexpr (std::is_integral_v<T>) {
      if (!JsonIsInteger(j)) return Fail("an integer", j);
      if (JsonIsUnsigned(j)) {
        auto v = JsonUnsigned(j);
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return Fail("an integer in range", j);
        out = static_cast<T>(v);
      } else {
        auto v = JsonInt(j);
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
          return Fail("an integer in range", j);
        }
        out = static_cast<T>(v);
      }
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!JsonIsNumber(j)) return Fail("a number", j);
      const double v = JsonNumber(j);
      if (!(v >= -std::numeric_limits<T>::max() && v <= std::numeric_limits<T>::max()))
        return Fail("a number in range", j);
      out = static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!JsonIsString(j)) return Fail("a text", j);
      out = JsonString(j);
    } else if constexpr (IsOptional<T>::value) {
      if (JsonIsNull(j)) {
        out.reset();
        return true;
      }
      typename T::value_type v{};
      if (!Read(j, v)) return false;
      out = std::move(v);
    } else if constexpr (IsVector<T>::value) {
      if (!JsonIsArray(j)) return Fail("an array", j);
      const size_t n = JsonSize(j);
      T items;
      items.reserve(n);
      const size_t base = path.size();
      for (size_t i = 0; i < n; ++i) {
        path += "[" + std::to_string(i) + "]";
        typename T::value_type item{};
        bool ok = Read(JsonElement(j, i), item);
        if (!ok) return false;
        path.resize(base);
        items.push_back(std::move(item));
      }
      out = std::move(items);
    } else if constexpr (IsRecord<T>::value) {
      if (!JsonIsObject(j)) return Fail("an object", j);
      bool ok = true;
      auto field = [&](const char* name, auto& value) {
        if (!ok) return;
        const Json* member = JsonMember(j, name);
        if (!member) return;  // absent: keep the default
        const size_t base = path.size();
        path += path.empty() ? name : std::string(".") + name;
        ok = Read(*member, value);
        if (ok) path.resize(base);
      };
      out.JsonFields(field);
      return ok;
    } else {
      static_assert(sizeof(T) == 0, "type cannot be read from JSON");
    }
    return true;
  }
};

// Parses text; on failure fills `error` with the parser's message.
bool Parse(std::string_view text, Json& out, std::string& error);

}  // namespace json_detail

// Fills `out` (keeping its values for absent keys) from already parsed JSON.
// Returns the empty text on success, else a message that begins with `source`.
template <class T>
std::string ReadJsonInto(const Json& j, T& out, std::string_view source) {
  json_detail::Reader reader;
  T value = out;
  if (!reader.Read(j, value)) return std::string(source) + ": " + reader.error;
  out = std::move(value);
  return {};
}

// Reads a record of type T (starting from its defaults) from JSON text.
template <class T>
Parsed<T> ReadJson(std::string_view text, std::string_view source) {
  JsonDocument doc;
  std::string error;
  if (!json_detail::Parse(text, doc.root(), error)) return Parsed<T>::Fail(std::string(source) + ": " + error);
  T value{};
  error = ReadJsonInto(doc.root(), value, source);
  if (!error.empty()) return Parsed<T>::Fail(std::move(error));
  return Parsed<T>{std::move(value), {}};
}

}  // namespace zl
