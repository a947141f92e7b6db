#pragma once
// The persistent key-value store: integers, floats and texts by key, on SQLite in WAL mode.
//
// Every write is on disk when the call returns, unless a Batch is open: then the writes
// wait for the outermost batch to end and go to disk together, in one transaction (a
// purchase's level and coins, or every write of a headless frame). The write-ahead log is
// merged into the file every few commits and kept under kMaxLogBytes, so a nearly full disk
// still takes the game's writes.
//
// The values are read once at opening and kept in memory; reads never wait for the disk.
// A file that can be read but not written (another program holds it, the disk is full, the
// folder or the file is read-only) is read all the same: the game plays on with its values,
// problem() says in plain words why progress is not saved, the pending values are written
// with the next write, by Retry() or at the latest by Close(). What Close() cannot write goes
// to a small recovery file beside the store ("store.db.recovery", written whole or not at
// all), merged into the store at the next start; only when that cannot be written either are
// the values lost, and Close() says which. A file that is not a database, fails its integrity
// check, or is too short to be one is moved aside (to "<file>.damaged-<time>") with an error
// in the log, and a fresh store is used.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zl {

// The store file is held by another program for longer than the store waits at opening, or
// the wait was given up (Waits::give_up).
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
  // Asked while waiting at opening: true ends the wait at once (a stop signal at the start).
  bool (*give_up)() = nullptr;
};

class Store {
 public:
  using Waits = StoreWaits;
  // The write-ahead log's file is cut back to this size whenever it is merged into the store.
  static constexpr int64_t kMaxLogBytes = 64 << 10;
  // No store file is shorter than one page of SQLite's smallest: a shorter one was cut off.
  static constexpr int64_t kMinFileBytes = 512;

  // Opens (or creates) the store file "store.db" in `dir`. Throws StoreBusyError when the
  // file stays held by another program for `waits.open`.
  explicit Store(const std::filesystem::path& dir, Waits waits = {});
  // Close(), when it was not called; its message goes to the log.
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
  // The integer under `key` within [min, max]: a stored value outside is read as the nearest
  // end, with a line in the log (once per key).
  int32_t GetIntWithin(std::string_view key, int32_t fallback, int32_t min, int32_t max) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  bool HasKey(std::string_view key) const;
  // Every key with the kind of its value, in the order of the keys.
  enum class ValueKind { Int, Float, Text };
  std::vector<std::pair<std::string, ValueKind>> Keys() const;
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

  // What became of the values when the store closed.
  struct Closing {
    enum class Outcome { Written, Kept, Lost } outcome = Outcome::Written;
    std::string message;  // empty when all was written
  };
  // Writes what is pending (waiting up to `waits.close`), else keeps it in the recovery file;
  // says what could be saved neither way. The store takes no more writes to disk afterwards.
  Closing Close();

  // What the player should know about the store: empty while all is well, else one line
  // saying why progress is not saved (another program holds the file, the disk is full, the
  // folder is read-only, ...).
  const std::string& problem() const { return problem_; }
  size_t pendingCount() const { return pending_.size() + (clear_all_ ? 1 : 0); }
  // Transactions written since opening.
  int64_t commits() const { return commits_; }

  const std::filesystem::path& file() const { return file_; }
  std::filesystem::path recoveryFile() const;
  // Set when the file was damaged and replaced at opening.
  const std::optional<std::filesystem::path>& setAside() const { return set_aside_; }

 private:
  enum class Kind { Deleted = 0, Int = 1, Float = 2, Text = 3 };
  struct Row {
    Kind kind;
    int64_t i = 0;
    double f = 0;
    std::string s;
  };
  using Rows = std::map<std::string, Row, std::less<>>;
  // Why an attempt on the file failed: SQLite's code, the system's errno, its message.
  struct Failure {
    int rc = 0;
    int sys_errno = 0;
    std::string message;
  };
  enum class LoadResult { Read, Busy, Damaged, Unreadable };

  LoadResult Load(Failure& failure);
  LoadResult LoadThrough(int flags, const char* uri_options, Failure& failure);
  sqlite3* Connect(int flags, const char* uri_options, Failure& failure, LoadResult& result);
  LoadResult ReadValues(sqlite3* db, Failure& failure);
  static void ReadRow(sqlite3_stmt* st, Kind lowest, Rows& rows);
  static LoadResult Failed(sqlite3* db, int rc, Failure& failure);
  static bool BindRow(sqlite3_stmt* st, const std::string& key, const Row& row);
  void SetAside(const Failure& failure);
  bool OpenWritable(Failure& failure);
  void CloseDb();
  struct Recovery {
    int64_t sequence = 0;
    bool clear_all = false;
    Rows rows;  // Kind::Deleted: a deleted key
  };
  static bool ReadRecovery(const std::filesystem::path& file, Recovery& out, std::string& reason);
  void MergeRecovery();
  bool WriteRecovery(Failure& failure);
  void RemoveRecovery();
  void Put(std::string_view key, std::optional<Row> row);
  void Written();
  const Row* Find(std::string_view key) const;
  bool WritePending(Failure& failure);
  void CannotWrite(const Failure& failure);
  std::string Why(const Failure& failure) const;
  std::string PendingKeys() const;
  static int OnBusy(void* self, int attempts);

  std::filesystem::path dir_, file_;
  std::optional<std::filesystem::path> set_aside_;
  sqlite3* db_ = nullptr;  // the connection that writes; null while the file cannot be written
  bool loaded_ = false;    // the values are the file's: writing them cannot undo progress
  bool closed_ = false;
  Waits waits_;
  std::chrono::milliseconds busy_wait_{0};
  std::chrono::steady_clock::time_point busy_since_{};
  Rows values_;
  Rows pending_;            // Kind::Deleted: delete the key
  bool clear_all_ = false;  // pending DeleteAll
  int batch_depth_ = 0;
  std::chrono::steady_clock::time_point next_retry_{};
  std::string problem_;
  std::string why_;  // of the last failure, in the player's words
  int64_t commits_ = 0;
  // Recovery files are numbered; the store file records the number of the last one whose
  // values it holds, so that one left behind is never merged twice.
  int64_t stored_sequence_ = 0;    // the number the store file records
  int64_t recovery_sequence_ = 0;  // the last one written or merged
  bool recovery_on_disk_ = false;
  int64_t changes_ = 0, changes_kept_ = -1;  // writes so far; writes the recovery file holds
  int64_t changes_at_close_ = 0;
  std::optional<Closing> closing_;
  mutable std::set<std::string, std::less<>> out_of_range_reported_;
};

}  // namespace zl
