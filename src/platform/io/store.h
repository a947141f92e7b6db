#pragma once
// The persistent key-value store: integers, floats and texts by key, on SQLite in WAL mode.
//
// Every write is on disk when the call returns, unless a Batch is open: then the writes
// wait for the outermost batch to end and go to disk together, in one transaction (a
// purchase's level and coins, or every write of a headless frame).
//
// The values are read once at opening and kept in memory; reads never wait for the disk.
// A file that another program holds (busy or locked) is not damaged: a write that cannot
// get through within a short wait stays pending, the store reports the problem (problem()),
// and the pending values are written with the next write, by Retry(), or at the latest when
// the store closes. Only a file that is not a database, or fails its integrity check, is
// moved aside (to "<file>.damaged-<time>") with an error in the log, and a fresh store is used.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace zl {

// The store file is held by another program for longer than the store waits at opening.
class StoreBusyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How long the store waits for a file that another program holds.
struct StoreWaits {
  std::chrono::milliseconds open{5000};   // at opening
  std::chrono::milliseconds write{50};    // per attempt to write: a frame's hitch at most
  std::chrono::milliseconds retry{1000};  // between attempts while writes are pending
  std::chrono::milliseconds close{5000};  // for the last attempt, at closing
};

class Store {
 public:
  using Waits = StoreWaits;

  // Opens (or creates) the store file "store.db" in `dir`. Throws StoreBusyError when the
  // file stays held by another program for `waits.open`.
  explicit Store(const std::filesystem::path& dir, Waits waits = {});
  // Writes what is still pending (waiting up to `waits.close`); what cannot be written is
  // named in the log.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The store the game uses; set by the program at start-up (tests set their own).
  static Store& Get();
  static Store* GetOrNull();
  static void SetCurrent(Store* store);
  // A program's data directory: $XDG_DATA_HOME/PROGRAM, else ~/.local/share/PROGRAM.
  static std::filesystem::path DefaultDir(std::string_view program);

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  bool HasKey(std::string_view key) const;
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes that belong together: while one lives, writes are held back; when the outermost
  // batch ends they are committed in one transaction (durable when its destructor returns).
  class Batch {
   public:
    explicit Batch(Store& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
  };

  // Writes the pending values now; true when nothing is left pending.
  bool Flush();
  // Writes the pending values when the last failed attempt is long enough ago (call it once
  // a frame).
  void Retry();
  // What the player should know about the store: empty while all is well, else one line
  // (writes are waiting for a held file, or the file cannot be used at all).
  const std::string& problem() const { return problem_; }
  size_t pendingCount() const { return pending_.size() + (clear_all_ ? 1 : 0); }
  // Transactions written since opening.
  int64_t commits() const { return commits_; }

  const std::filesystem::path& file() const { return file_; }
  // Set when the file was damaged and replaced at opening.
  const std::optional<std::filesystem::path>& setAside() const { return set_aside_; }

 private:
  enum class Kind { Int = 1, Float = 2, Text = 3 };
  struct Row {
    Kind kind;
    int64_t i = 0;
    double f = 0;
    std::string s;
  };
  enum class OpenResult { Ok, Busy, Damaged, Unusable };
  OpenResult Open(std::string& reason);
  void Close();
  void Put(std::string_view key, std::optional<Row> row);
  void Written();
  const Row* Find(std::string_view key) const;
  bool WritePending(std::string& reason);

  std::filesystem::path file_;
  std::optional<std::filesystem::path> set_aside_;
  sqlite3* db_ = nullptr;  // null: the file cannot be used, values live in memory only
  Waits waits_;
  std::map<std::string, Row, std::less<>> values_;
  std::map<std::string, std::optional<Row>, std::less<>> pending_;  // nullopt: delete the key
  bool clear_all_ = false;                                          // pending DeleteAll
  int batch_depth_ = 0;
  std::chrono::steady_clock::time_point next_retry_{};
  std::string problem_;
  int64_t commits_ = 0;
};

}  // namespace zl
