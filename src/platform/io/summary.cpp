/*
 * Keeps one report object, created empty on first use.
 */
#include "platform/io/summary.h"

namespace zl {

nlohmann::json& Summary::Root() {
  static nlohmann::json root = nlohmann::json::object();
  return root;
}

}  // namespace zl
