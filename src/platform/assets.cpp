/*
 * Finds asset files by trying a list of folders in order, and reads files whole into memory. The
 * list is built anew on each lookup, so a changed override or environment variable counts from the
 * next call on.
 */
#include "platform/assets.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zl {
namespace {
std::filesystem::path& OverrideDir() {
  static std::filesystem::path dir;
  return dir;
}

// Relies on Linux's /proc; if the link cannot be read, the path is empty and Resolve leaves this
// folder out.
std::filesystem::path ExeDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : exe.parent_path();
}
}  // namespace

void Assets::SetOverrideDir(std::filesystem::path dir) { OverrideDir() = std::move(dir); }

std::filesystem::path Assets::Resolve(std::string_view relative) {
  std::vector<std::filesystem::path> dirs;
  if (!OverrideDir().empty()) dirs.push_back(OverrideDir());
  if (const char* env = std::getenv("ZL_ASSETS"); env && *env) dirs.emplace_back(env);
  dirs.emplace_back(ZL_SOURCE_ASSETS);
  dirs.emplace_back(ZL_BUILD_ASSETS);
  if (auto exe = ExeDir(); !exe.empty()) dirs.push_back(exe / "assets");
  for (const auto& d : dirs) {
    std::error_code ec;
    auto p = d / std::filesystem::path(std::string(relative));
    // With the error code, a missing or unreadable folder is a miss instead of an exception.
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

std::optional<std::string> Assets::ReadText(std::string_view relative) {
  auto p = Resolve(relative);
  if (p.empty()) return std::nullopt;
  return ReadFileText(p);
}

std::optional<std::string> ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file sets the fail bit on ss, not on in, so it yields empty text rather than nullopt.
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace zl
