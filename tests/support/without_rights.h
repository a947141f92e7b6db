#pragma once
// Where a player without write rights stands: files and folders with the modes a test gives
// them, and a child process (or a command) that runs as that player. Run as root (who may
// write anywhere) the player is the user "nobody", who then owns those paths.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using PathModes = std::vector<std::pair<std::filesystem::path, mode_t>>;

// Gives the paths those modes (and that player) while it lives; then folders 0755, files 0644.
class PathsWithoutRights {
 public:
  explicit PathsWithoutRights(PathModes modes);
  ~PathsWithoutRights();
  PathsWithoutRights(const PathsWithoutRights&) = delete;
  PathsWithoutRights& operator=(const PathsWithoutRights&) = delete;

 private:
  PathModes modes_;
};

// What `body` returned, run in a child process as that player ("the child failed: ..." when
// it did not end well).
std::string RunWithoutRights(const std::function<std::string()>& body);

// The command-line prefix that runs a program as that player ("" when not root).
std::string WithoutRightsCommand();

}  // namespace testing_support
