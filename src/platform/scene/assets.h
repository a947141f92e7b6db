#pragma once
// Packaged assets, found by a path relative to the asset folder ("scenes/Main.json").
// An installed game (`cmake --install`) finds its folder beside the program, in
// ../share/zestlow/assets, and looks nowhere else. A program in the build tree reads assets/
// of the source tree, then tests/assets/ (what only the tests and benchmarks play, like the
// stress stage: never packaged), then assets/ of the build tree (things made at configure
// time, like the font), then assets/ next to the program. --assets DIR or the environment variable
// ZL_ASSETS put another folder first.
//
// Resources are the packaged assets that game code loads by an asset path without a file
// extension ("output" is resources/output.json), synchronously or on a worker thread.
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// A loaded asset. Every packaged file loads as a text asset holding its bytes.
class Asset {
 public:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  virtual ~Asset() = default;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};
using AssetPtr = std::shared_ptr<const Asset>;

class TextAsset final : public Asset {
 public:
  TextAsset(std::string name, std::string text) : Asset(std::move(name)), text_(std::move(text)) {}
  // A text asset that holds `text`, made at run time (a download, for instance).
  static std::shared_ptr<const TextAsset> FromText(std::string text, std::string name = {});
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
using TextAssetPtr = std::shared_ptr<const TextAsset>;

// An asynchronous load: the file is read on a worker thread (in the browser, which has none,
// on the first poll); the main thread polls IsDone() (a routine waits on it) and then takes
// the asset, null when the load failed.
class AssetLoad {
 public:
  explicit AssetLoad(std::string path);
  AssetLoad(const AssetLoad&) = delete;
  AssetLoad& operator=(const AssetLoad&) = delete;
  ~AssetLoad();  // waits for the worker
  const std::string& path() const { return path_; }
  bool IsDone() const;
  // The loaded asset once done; null while loading or when nothing could be loaded.
  AssetPtr asset();
  // Why the load yielded nothing, once done.
  const std::string& error();

 private:
  void Finish();
  std::string path_;
  std::future<std::pair<AssetPtr, std::string>> future_;
  bool finished_ = false;
  AssetPtr asset_;
  std::string error_;
};

class Assets {
 public:
  static void SetOverrideDir(std::filesystem::path dir);
  // The first existing file for `relative`, or an empty path.
  static std::filesystem::path Resolve(std::string_view relative);
  // The folders Resolve looks in, in order.
  static std::vector<std::filesystem::path> SearchDirs();
  // Where an installed game keeps its assets, relative to the program's folder.
  static constexpr const char* kInstalledAssets = "../share/zestlow/assets";
  static std::optional<std::string> ReadText(std::string_view relative);

  // The file of a resource: resources/PATH, then with the extensions .json, .txt, .csv.
  // Empty when there is none, or when the path leaves the resource folder.
  static std::filesystem::path ResolveResource(std::string_view asset_path);
  // Loads a resource now; null with `error` (if given) set when there is none.
  static AssetPtr Load(std::string_view asset_path, std::string* error = nullptr);
  static TextAssetPtr LoadText(std::string_view asset_path, std::string* error = nullptr);
  // Starts loading a resource on a worker thread.
  static std::shared_ptr<AssetLoad> LoadAsync(std::string_view asset_path);
};

std::optional<std::string> ReadFileText(const std::filesystem::path& path);
// The same for outside input of a bounded size: a file (or a pipe) of more than `max_bytes`
// is refused before it is read, with `error` saying how large it is and what the limit is;
// a file that cannot be read sets `error` too.
std::optional<std::string> ReadFileText(const std::filesystem::path& path, uintmax_t max_bytes, std::string& error);
// The most a resource file (a sheet book, game data, course sheets) holds.
inline constexpr uintmax_t kMaxResourceFileBytes = 16u << 20;

}  // namespace zl
