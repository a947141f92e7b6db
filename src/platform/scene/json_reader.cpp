#include "platform/scene/json_reader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/scene/loader.h"

namespace zl::json_detail {

std::string Describe(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a truth value";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "the integer " + j.dump();
    case nlohmann::json::value_t::number_float: return "the number " + j.dump();
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "an unreadable value";
  }
}

bool Parse(std::string_view text, nlohmann::json& out, std::string& error) {
  try {
    out = nlohmann::json::parse(text.data(), text.data() + text.size());
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    error = std::string("malformed JSON: ") + e.what();
    return false;
  }
}

}  // namespace zl::json_detail

namespace zl {

// Scene, template and animation files: one parser for every JSON file the game reads.
Json ParseJsonText(const std::string& text, const std::string& file_label) {
  try {
    return Json::parse(text.data(), text.data() + text.size());
  } catch (const Json::parse_error& e) {
    size_t byte = std::min<size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    int line = 1, col = 1;
    for (size_t i = 0; i < byte; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string detail = e.what();
    if (auto pos = detail.find("syntax error"); pos != std::string::npos) detail = detail.substr(pos);
    throw SceneDataError(file_label + ":" + std::to_string(line) + ":" + std::to_string(col) +
                         ": malformed JSON: " + detail);
  }
}

}  // namespace zl
