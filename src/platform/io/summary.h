#pragma once
// The report of a run: one JSON object that the game's parts fill in as they play and that
// the program prints (as a short text) and writes (as JSON) at its end.
#include <nlohmann/json.hpp>
#include <string>

namespace zl {

class Summary {
 public:
  static nlohmann::json& Root();
  static nlohmann::json& Section(const std::string& name) { return Root()[name]; }
  static void Reset() { Root() = nlohmann::json::object(); }
};

}  // namespace zl
