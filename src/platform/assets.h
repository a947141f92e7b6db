#pragma once
// Packaged assets, found by a path relative to the asset folder ("scenes/Main.json").
// The folder is assets/ of the source tree, then assets/ of the build tree (things made at
// configure time, like the font), then assets/ next to the program; --assets DIR or the
// environment variable ZL_ASSETS put another folder first.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zl {

class Assets {
 public:
  static void SetOverrideDir(std::filesystem::path dir);
  // The first existing file for `relative`, or an empty path.
  static std::filesystem::path Resolve(std::string_view relative);
  static std::optional<std::string> ReadText(std::string_view relative);
};

std::optional<std::string> ReadFileText(const std::filesystem::path& path);

}  // namespace zl
