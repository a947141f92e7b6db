/*
 * Finds asset files in an ordered list of folders and reads them into memory, at once or through a
 * future. A resource path is checked, tried with several extensions against each folder in turn,
 * and the bytes found are wrapped in a TextAsset. AssetLoad runs that same load through std::async
 * and hands out its result when polled. The override folder is shared by lookups on every thread
 * and has no lock, so it must be set before any background load starts.
 */
#include "platform/scene/assets.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/platform.h"

namespace zl {
namespace {
std::filesystem::path& OverrideDir() {
  static std::filesystem::path dir;
  return dir;
}

// Gives an empty path when the link cannot be read, as on a system without /proc; PackagedDirs
// then leaves out the folders relative to the program.
std::filesystem::path ExeDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : exe.parent_path();
}

// The program's own asset folders, found once: they do not move while it runs.
const std::vector<std::filesystem::path>& PackagedDirs() {
  static const std::vector<std::filesystem::path> dirs = [] {
    std::vector<std::filesystem::path> found;
    const std::filesystem::path exe = ExeDir();
    std::error_code ec;
    // For a program in /usr/bin this tests /usr/bin/../share/zestlow/assets, which is stored as
    // /usr/share/zestlow/assets.
    if (!exe.empty() && std::filesystem::is_directory(exe / Assets::kInstalledAssets, ec)) {
      // An installed game reads only what was installed with it.
      found.push_back((exe / Assets::kInstalledAssets).lexically_normal());
      return found;
    }
    // The build's own folders (none in the browser's build: its assets are the page's package).
    for (const char* dir : {ZL_SOURCE_ASSETS, ZL_TEST_ASSETS, ZL_BUILD_ASSETS})
      if (*dir) found.emplace_back(dir);
    if (!exe.empty()) found.push_back(exe / "assets");
    return found;
  }();
  return dirs;
}
}  // namespace

void Assets::SetOverrideDir(std::filesystem::path dir) { OverrideDir() = std::move(dir); }

// Must keep the same order as Resolve, which walks the folders itself instead of building this
// list. ZL_ASSETS is read anew on each call, unlike the packaged folders.
std::vector<std::filesystem::path> Assets::SearchDirs() {
  std::vector<std::filesystem::path> dirs;
  if (!OverrideDir().empty()) dirs.push_back(OverrideDir());
  if (const char* env = std::getenv("ZL_ASSETS"); env && *env) dirs.emplace_back(env);
  const auto& packaged = PackagedDirs();
  dirs.insert(dirs.end(), packaged.begin(), packaged.end());
  return dirs;
}

std::filesystem::path Assets::Resolve(std::string_view relative) {
  const std::filesystem::path rel{std::string(relative)};
  auto in = [&](const std::filesystem::path& dir) {
    // With an error code a missing or unreadable entry counts as not found, so the search goes on
    // to the next folder instead of throwing.
    std::error_code ec;
    auto p = dir / rel;
    return std::filesystem::is_regular_file(p, ec) ? p : std::filesystem::path{};
  };
  if (!OverrideDir().empty())
    if (auto p = in(OverrideDir()); !p.empty()) return p;
  if (const char* env = std::getenv("ZL_ASSETS"); env && *env)
    if (auto p = in(env); !p.empty()) return p;
  for (const auto& dir : PackagedDirs())
    if (auto p = in(dir); !p.empty()) return p;
  return {};
}

std::optional<std::string> Assets::ReadText(std::string_view relative) {
  auto p = Resolve(relative);
  if (p.empty()) return std::nullopt;
  return ReadFileText(p);
}

std::filesystem::path Assets::ResolveResource(std::string_view asset_path) {
  const std::filesystem::path rel{std::string(asset_path)};
  if (asset_path.empty() || rel.is_absolute()) return {};
  // Compares whole path parts: "a..b" is accepted, while "a/../b" is refused even though it would
  // stay inside the folder.
  for (const auto& part : rel) {
    if (part == "..") return {};
  }
  // Each extension is tried in all folders before the next one, so output.json in a packaged
  // folder wins over output.txt in the override folder.
  for (const char* ext : {"", ".json", ".txt", ".csv"}) {
    auto p = Resolve("resources/" + std::string(asset_path) + ext);
    if (!p.empty()) return p;
  }
  return {};
}

AssetPtr Assets::Load(std::string_view asset_path, std::string* error) { return LoadText(asset_path, error); }

// The asset is named by the path asked for, not by the file found. `error` is written only on
// failure; a success leaves its old content.
TextAssetPtr Assets::LoadText(std::string_view asset_path, std::string* error) {
  auto fail = [&](std::string why) -> TextAssetPtr {
    if (error) *error = std::move(why);
    return nullptr;
  };
  auto file = ResolveResource(asset_path);
  if (file.empty()) return fail("no packaged asset \"" + std::string(asset_path) + "\"");
  std::string why;
  auto text = ReadFileText(file, kMaxResourceFileBytes, why);
  if (!text)
    return fail("packaged asset \"" + std::string(asset_path) + "\" cannot be read from " + file.string() + ": " + why);
  return std::make_shared<const TextAsset>(std::string(asset_path), std::move(*text));
}

std::shared_ptr<AssetLoad> Assets::LoadAsync(std::string_view asset_path) {
  return std::make_shared<AssetLoad>(std::string(asset_path));
}

std::shared_ptr<const TextAsset> TextAsset::FromText(std::string text, std::string name) {
  return std::make_shared<const TextAsset>(std::move(name), std::move(text));
}

AssetLoad::AssetLoad(std::string path) : path_(std::move(path)) {
  // The task holds its own copy of the path and returns the error beside the asset, so it touches
  // no member while the main thread polls.
  future_ = std::async(kAsideLaunch, [p = path_] {
    std::string error;
    AssetPtr asset = Assets::Load(p, &error);
    return std::pair<AssetPtr, std::string>(std::move(asset), std::move(error));
  });
}

AssetLoad::~AssetLoad() {
  // A deferred load is not waited for, since waiting would run it just to drop the result. After
  // Finish the future is no longer valid and must not be waited on.
  if (kAsideLaunch == std::launch::async && future_.valid()) future_.wait();
}

bool AssetLoad::IsDone() const {
  // A deferred future never reports ready, so anything but a timeout counts as done; the load
  // itself then runs inside Finish.
  return finished_ || future_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

void AssetLoad::Finish() {
  if (finished_) return;
  // get() may be called only once, hence the finished_ flag; the results move into members so that
  // asset() and error() can be asked repeatedly and in either order.
  auto [asset, error] = future_.get();
  asset_ = std::move(asset);
  error_ = std::move(error);
  finished_ = true;
}

AssetPtr AssetLoad::asset() {
  if (!IsDone()) return nullptr;
  Finish();
  return asset_;
}

const std::string& AssetLoad::error() {
  static const std::string none;
  if (!IsDone()) return none;
  Finish();
  return error_;
}

namespace {
std::string Megabytes(uintmax_t bytes) {
  // 16777216 gives "16 MB"; a count that is no whole number of megabytes, such as 1000, is written
  // out in bytes.
  return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}
}  // namespace

std::optional<std::string> ReadFileText(const std::filesystem::path& path, uintmax_t max_bytes, std::string& error) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > max_bytes) {
    error = "the file holds " + std::to_string(size) + " bytes; it may hold at most " + Megabytes(max_bytes);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the file";
    return std::nullopt;
  }
  if (!ec) {  // a known size in one read
    std::string text(size, '\0');
    // A file that shrank since it was measured fails here rather than yielding padding zeros. An
    // empty file succeeds with an empty string.
    if (in.read(text.data(), static_cast<std::streamsize>(size)) && static_cast<uintmax_t>(in.gcount()) == size)
      return text;
    error = "cannot read the file";
    return std::nullopt;
  }
  // A pipe as it comes, up to one byte past the limit.
  std::string text;
  char chunk[1 << 16];
  // The last chunk is usually short and sets the fail bit, so gcount() decides, not the stream's
  // state. The size is tested before each read, so the text can pass the limit by up to one chunk
  // of 65536 bytes; the check below then refuses it.
  while (text.size() <= max_bytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<size_t>(in.gcount()));
  // Only bad() means a read error here, as reaching the end normally sets the eof and fail bits
  // too.
  if (in.bad()) {
    error = "cannot read the file";
    return std::nullopt;
  }
  if (text.size() > max_bytes) {
    error = "it holds more than " + Megabytes(max_bytes) + ", the most it may hold";
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> ReadFileText(const std::filesystem::path& path) {
  // Opened at its end, so that tellg() gives the size; the seek back to 0 must come before the
  // read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // A file of known size in one read (the font and the large scenes are megabytes); a pipe
  // as it comes.
  const std::streamoff size = in.tellg();
  if (size >= 0) {
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (in.read(text.data(), size)) return text;
    return std::nullopt;
  }
  in.clear();
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace zl
