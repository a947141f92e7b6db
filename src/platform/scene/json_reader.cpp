#include "platform/scene/json_reader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/scene/loader.h"

namespace zl {

namespace {
// The library's own tree builder, except that a failure is recorded with its place instead
// of being thrown.
class PlacedDomParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  explicit PlacedDomParser(nlohmann::json& out) : json_sax_dom_parser(out, false) {}
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& last_token, const Exception& ex) {
    failed = true;
    // A syntax error stops at the offending character; a number too large for a double is
    // placed where it begins (the token may start with the white space before it).
    failed_at = position > 0 ? position - 1 : 0;
    if constexpr (std::is_same_v<Exception, nlohmann::json::out_of_range>) {
      failed_at = position - std::min(position, last_token.size());
    }
    what = ex.what();
    return false;
  }
  bool failed = false;
  std::size_t failed_at = 0;  // byte offset where the offending token begins
  std::string what;
};

// The library's message without its "[json.exception...]" prefix and its own place.
std::string PlainMessage(std::string what) {
  if (auto pos = what.find("] "); pos != std::string::npos && what.starts_with("[json.exception")) {
    what = what.substr(pos + 2);
  }
  if (what.starts_with("parse error")) {
    if (auto pos = what.find(": "); pos != std::string::npos) what = what.substr(pos + 2);
  }
  return what;
}
}  // namespace

bool ParseJson(std::string_view text, Json& out, JsonTextError& error) {
  Json parsed;
  PlacedDomParser sax(parsed);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.data(), text.data() + text.size(), &sax) && !sax.failed;
  } catch (const Json::exception& e) {  // not expected from the parser; kept as a last guard
    sax.failed = true;
    sax.what = e.what();
  }
  if (ok) {
    out = std::move(parsed);
    return true;
  }
  error = JsonTextError{};
  std::size_t end = std::min(sax.failed_at, text.size());
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\n' || text[end] == '\r')) ++end;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
  error.what = PlainMessage(sax.what);
  return false;
}

// Scene, template and animation files: one parser for every JSON file the game reads.
Json ParseJsonText(const std::string& text, const std::string& file_label) {
  Json doc;
  JsonTextError e;
  if (!ParseJson(text, doc, e)) {
    throw SceneDataError(file_label + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) +
                         ": malformed JSON: " + e.what);
  }
  return doc;
}

namespace json_detail {

std::string Describe(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a truth value";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "the integer " + j.dump();
    case Json::value_t::number_float:
      return "the number " + j.dump();
    case Json::value_t::string:
      return "a text";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unreadable value";
  }
}

bool Parse(std::string_view text, Json& out, std::string& error) {
  JsonTextError e;
  if (ParseJson(text, out, e)) return true;
  error = "malformed JSON at line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.what;
  return false;
}

}  // namespace json_detail
}  // namespace zl
