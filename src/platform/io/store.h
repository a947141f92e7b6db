#pragma once
// The persistent key-value store: integers, floats and texts by key, on SQLite in WAL mode.
// Every write is on disk when the call returns. A damaged or unreadable store file is moved
// aside (to "<file>.damaged-<time>") with an error in the log, and a fresh store is used:
// the game starts, with its progress reset, instead of crashing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zl {

class Store {
 public:
  // Opens (or creates) the store file "store.db" in `dir`.
  explicit Store(const std::filesystem::path& dir);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The store the game uses; set by the program at start-up (tests set their own).
  static Store& Get();
  static Store* GetOrNull();
  static void SetCurrent(Store* store);
  // The user's data directory: $XDG_DATA_HOME/zestlow, else ~/.local/share/zestlow.
  static std::filesystem::path DefaultDir();

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  bool HasKey(std::string_view key) const;
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  const std::filesystem::path& file() const { return file_; }
  // Set when the file was damaged and replaced at opening.
  const std::optional<std::filesystem::path>& setAside() const { return set_aside_; }

 private:
  enum class Kind { Int = 1, Float = 2, Text = 3 };
  bool Open();
  void Close();
  void Put(std::string_view key, Kind kind, const void* value);
  struct Row {
    Kind kind;
    int64_t i = 0;
    double f = 0;
    std::string s;
  };
  std::optional<Row> Fetch(std::string_view key) const;
  void Check(int rc, const char* what) const;

  std::filesystem::path file_;
  std::optional<std::filesystem::path> set_aside_;
  sqlite3* db_ = nullptr;
};

}  // namespace zl
