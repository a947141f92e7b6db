#include "platform/io/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "platform/core/log.h"
#include "platform/io/store_commits.h"

namespace zl {
namespace {
// Not owned. Get dereferences it unchecked, so SetCurrent must come first; GetOrNull suits callers
// that may run without a store.
Store* g_store = nullptr;

// Finalizes the statement at the end of the scope. A failed prepare leaves st null, which finalize
// accepts.
struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Statement() { sqlite3_finalize(st); }
};

bool IsBusy(int rc) {
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xff is 5, SQLITE_BUSY.
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Failures that say nothing about the file's content: it is not ours to set aside.
bool IsUnusable(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_AUTH:
      return true;
    // Codes not listed, such as SQLITE_NOTADB, are treated by Open as damage unless they mean
    // busy.
    default:
      return false;
  }
}

std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

bool NonEmptyFile(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  return !ec && size > 0;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
  std::filesystem::path out = file;
  out += suffix;
  return out;
}

std::string TimeStamp() {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A file name as an SQLite URI ("file:/a/b?immutable=1").
std::string FileUri(const std::filesystem::path& file, const char* options) {
  std::string uri = "file:";
  for (char c : file.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[(c >> 4) & 15];
      uri += hex[c & 15];
    } else {
      uri += c;
    }
  }
  return uri + options;
}

// So that a rename survives a power loss.
void SyncFolder(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Binds a row's key, kind and value to an upsert (a deletion binds the key alone); false when
// a bind fails (out of memory), since the statement would then write a null in its place.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, kind, value) VALUES (?, ?, ?) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
}  // namespace

bool Store::BindRow(sqlite3_stmt* st, const std::string& key, const Row& row) {
  sqlite3_reset(st);
  bool ok = sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  if (row.kind == Kind::Deleted && sqlite3_bind_parameter_count(st) == 1) return ok;
  ok = ok && sqlite3_bind_int(st, 2, static_cast<int>(row.kind)) == SQLITE_OK;
  switch (row.kind) {
    case Kind::Float:
      return ok && sqlite3_bind_double(st, 3, row.f) == SQLITE_OK;
    case Kind::Text:
      return ok &&
             sqlite3_bind_text(st, 3, row.s.data(), static_cast<int>(row.s.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    default:
      return ok && sqlite3_bind_int64(st, 3, row.i) == SQLITE_OK;
  }
}

Store& Store::Get() { return *g_store; }
Store* Store::GetOrNull() { return g_store; }
void Store::SetCurrent(Store* store) { g_store = store; }

std::filesystem::path Store::DefaultDir(std::string_view program) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / program;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / program;
  return std::filesystem::current_path() / (std::string(program) + "-data");
}

std::filesystem::path Store::recoveryFile() const { return WithSuffix(file_, ".recovery"); }

// ---- Opening ----

Store::Store(const std::filesystem::path& dir, Waits waits)
    : dir_(dir), file_(dir / "store.db"), waits_(waits), busy_wait_(waits_.open) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::string reason = "cannot create the data folder " + dir.string() + (ec ? ": " + ec.message() : "");
    Log::Error("the store cannot be used (" + reason + "); progress is kept in memory only");
    why_ = reason;
    problem_ = "Progress cannot be saved: " + reason + ".";
    return;
  }
  Failure failure;
  LoadResult result = Load(failure);
  if (result == LoadResult::Busy) {
    CloseDb();
    throw StoreBusyError("the store file " + file_.string() + " is in use by another program (" + failure.message +
                         ")");
  }
  if (result == LoadResult::Damaged) {
    SetAside(failure);
    if (set_aside_) result = Load(failure);
  }
  if (result != LoadResult::Read) {
    // Nothing of the file is known: writing the game's values into it could undo progress.
    CloseDb();
    values_.clear();
    Log::Error("the store file " + file_.string() + " cannot be read (" + failure.message +
               "); progress is kept in memory only");
    why_ = "the store file could not be read at the start: " + Why(failure);
    problem_ = "Progress cannot be saved: " + why_ + ".";
    return;
  }
  busy_wait_ = waits_.write;
  MergeRecovery();
  if (!db_) {
    CannotWrite(failure);
  } else if (pendingCount() > 0) {
    Flush();
  }
}

Store::LoadResult Store::Load(Failure& failure) {
  loaded_ = false;
  std::error_code ec;
  if (auto size = std::filesystem::file_size(file_, ec); !ec && size > 0 && size < kMinFileBytes) {
    failure = {SQLITE_NOTADB, 0, "the file holds only " + std::to_string(size) + " bytes, too few for a store"};
    return LoadResult::Damaged;
  }
  LoadResult result = LoadThrough(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "", failure);
  if (result != LoadResult::Unreadable) return result;
  // The file cannot be written: read it as it is, the game plays on with its values.
  const Failure not_writable = failure;
  if (!std::filesystem::exists(file_, ec)) {
    values_.clear();  // nothing saved yet: nothing to lose
    loaded_ = true;
    return LoadResult::Read;
  }
  result = LoadThrough(SQLITE_OPEN_READONLY, "", failure);
  // Without its shared-memory index (it cannot be made on a full disk or in a read-only
  // folder) the file is read as it stands, when no log or journal holds a part of it.
  if (result == LoadResult::Unreadable && !NonEmptyFile(WithSuffix(file_, "-wal")) &&
      !NonEmptyFile(WithSuffix(file_, "-journal")))
    result = LoadThrough(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, "?immutable=1", failure);
  if (result == LoadResult::Read) failure = not_writable;
  return result;
}

// Reads every value through a connection opened with `flags`; a writable one stays open as
// the store's writer.
Store::LoadResult Store::LoadThrough(int flags, const char* uri_options, Failure& failure) {
  LoadResult result = LoadResult::Read;
  sqlite3* db = Connect(flags, uri_options, failure, result);
  if (!db) return result;
  if ((result = ReadValues(db, failure)) != LoadResult::Read) return result;
  loaded_ = true;
  if (flags & SQLITE_OPEN_READWRITE) {
    CloseDb();
    db_ = db;
  } else {
    sqlite3_close_v2(db);
  }
  return LoadResult::Read;
}

Store::LoadResult Store::Failed(sqlite3* db, int rc, Failure& failure) {
  failure.rc = db && sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc;
  failure.sys_errno = db ? sqlite3_system_errno(db) : 0;
  failure.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close_v2(db);
  return IsBusy(failure.rc) ? LoadResult::Busy : IsUnusable(failure.rc) ? LoadResult::Unreadable : LoadResult::Damaged;
}

// A connection to the store file that passed the integrity check, or null with `result`
// and `failure` saying why.
sqlite3* Store::Connect(int flags, const char* uri_options, Failure& failure, LoadResult& result) {
  sqlite3* db = nullptr;
  std::string name = *uri_options ? FileUri(file_, uri_options) : file_.string();
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    result = Failed(db, rc, failure);
    return nullptr;
  }
  sqlite3_busy_handler(db, &Store::OnBusy, this);
  if (flags & SQLITE_OPEN_READWRITE) {
    // WAL with a full sync on every commit: a write that returned survives a crash or power
    // loss. The log is merged into the file every 8 pages written and then cut back, so it
    // stays a few times the size of the store itself.
    const std::string setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=8;"
        "PRAGMA journal_size_limit=" +
        std::to_string(kMaxLogBytes) + ";" + kCreateTable;
    if ((rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
      result = Failed(db, rc, failure);
      return nullptr;
    }
    // SQLite opens a file it may not write read-only, without an error.
    if (sqlite3_db_readonly(db, "main") == 1) {
      sqlite3_close_v2(db);
      failure = {SQLITE_READONLY, EACCES, "the file is read-only"};
      result = LoadResult::Unreadable;
      return nullptr;
    }
    WatchStoreCommits(db);
  }
  Statement check(db, "PRAGMA quick_check");
  rc = check.st ? sqlite3_step(check.st) : sqlite3_errcode(db);
  if (rc != SQLITE_ROW) {
    result = Failed(db, rc, failure);
    return nullptr;
  }
  const unsigned char* verdict = sqlite3_column_text(check.st, 0);
  std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
  if (text != "ok") {
    sqlite3_close_v2(db);
    failure = {SQLITE_CORRUPT, 0, "integrity check: " + text};
    result = LoadResult::Damaged;
    return nullptr;
  }
  return db;
}

// The file's values and the number of the last recovery file it holds.
Store::LoadResult Store::ReadValues(sqlite3* db, Failure& failure) {
  int rc = SQLITE_OK;
  int64_t sequence = 0;
  {
    Statement version(db, "PRAGMA user_version");
    rc = version.st ? sqlite3_step(version.st) : sqlite3_errcode(db);
    if (rc != SQLITE_ROW) return Failed(db, rc, failure);
    sequence = sqlite3_column_int64(version.st, 0);
  }
  Statement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'");
  rc = table.st ? sqlite3_step(table.st) : sqlite3_errcode(db);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Failed(db, rc, failure);
  Rows read;
  if (rc == SQLITE_ROW) {  // a file that could never be written has no table
    Statement all(db, "SELECT key, kind, value FROM kv");
    if (!all.st) return Failed(db, sqlite3_errcode(db), failure);
    while ((rc = sqlite3_step(all.st)) == SQLITE_ROW) ReadRow(all.st, Kind::Int, read);
    if (rc != SQLITE_DONE) return Failed(db, rc, failure);
  }
  values_ = std::move(read);
  stored_sequence_ = recovery_sequence_ = sequence;
  return LoadResult::Read;
}

// One row of a "kv" table into `rows`; a row of a kind below `lowest` or unknown is left out.
void Store::ReadRow(sqlite3_stmt* st, Kind lowest, Rows& rows) {
  const unsigned char* key = sqlite3_column_text(st, 0);
  int kind = sqlite3_column_int(st, 1);
  if (!key || kind < static_cast<int>(lowest) || kind > static_cast<int>(Kind::Text)) return;
  Row r{static_cast<Kind>(kind), sqlite3_column_int64(st, 2), sqlite3_column_double(st, 2), {}};
  if (const unsigned char* t = sqlite3_column_text(st, 2)) r.s = reinterpret_cast<const char*>(t);
  rows[reinterpret_cast<const char*>(key)] = std::move(r);
}

// Not a database, or not ours: keep the old file for inspection and start afresh.
void Store::SetAside(const Failure& failure) {
  CloseDb();
  std::filesystem::path aside = WithSuffix(file_, ".damaged-" + TimeStamp());
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    Log::Error("the store file " + file_.string() + " is damaged (" + failure.message +
               ") and cannot be moved aside: " + ec.message());
    return;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(WithSuffix(file_, suffix), ec);
  set_aside_ = aside;
  Log::Error("the store file " + file_.string() + " is damaged (" + failure.message + "); it was moved to " +
             aside.string() + " and a fresh store is used");
  values_.clear();
}

bool Store::OpenWritable(Failure& failure) {
  CloseDb();
  LoadResult result = LoadResult::Read;
  sqlite3* db = Connect(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "", failure, result);
  if (!db) return false;
  // The values in memory are newer than the file's: they differ by what is pending.
  Statement version(db, "PRAGMA user_version");
  if (!version.st || sqlite3_step(version.st) != SQLITE_ROW) {
    Failed(db, sqlite3_errcode(db), failure);
    return false;
  }
  stored_sequence_ = sqlite3_column_int64(version.st, 0);
  db_ = db;
  return true;
}

void Store::CloseDb() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// ---- Waiting for a held file ----

int Store::OnBusy(void* self, int attempts) {
  Store& s = *static_cast<Store*>(self);
  if (attempts == 0) s.busy_since_ = Now();
  if (!s.loaded_ && s.waits_.give_up && s.waits_.give_up()) return 0;
  auto waited = Now() - s.busy_since_;
  if (waited >= s.busy_wait_) return 0;
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5), s.busy_wait_ - waited));
  return 1;
}

// ---- Writing ----

bool Store::WritePending(Failure& failure) {
  auto fail = [&] {
    failure = {sqlite3_extended_errcode(db_), sqlite3_system_errno(db_), sqlite3_errmsg(db_)};
    return false;
  };
  auto run = [&](const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK || fail();
  };
  if (!run("BEGIN IMMEDIATE")) return false;
  bool ok = !clear_all_ || run("DELETE FROM kv");
  Statement upsert(db_, kUpsert);
  Statement erase(db_, "DELETE FROM kv WHERE key = ?");
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    sqlite3_stmt* st = it->second.kind == Kind::Deleted ? erase.st : upsert.st;
    if (!st || !BindRow(st, it->first, it->second) || sqlite3_step(st) != SQLITE_DONE) ok = fail();
  }
  // The file now holds what the last recovery file held.
  if (ok && recovery_sequence_ != stored_sequence_)
    ok = run("PRAGMA user_version = " + std::to_string(recovery_sequence_));
  ok = ok && run("COMMIT");
  if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

bool Store::Flush() {
  if (pendingCount() == 0) return true;
  if (batch_depth_ > 0 || closed_ || !loaded_) return false;
  Failure failure;
  if (!db_ && !OpenWritable(failure)) {
    CannotWrite(failure);
    return false;
  }
  if (!WritePending(failure)) {
    if (!IsBusy(failure.rc)) CloseDb();  // a fresh connection at the next attempt
    CannotWrite(failure);
    return false;
  }
  pending_.clear();
  clear_all_ = false;
  ++commits_;
  stored_sequence_ = recovery_sequence_;
  if (recovery_on_disk_) RemoveRecovery();
  if (!problem_.empty()) Log::Info("the store file " + file_.string() + " is written again");
  problem_.clear();
  why_.clear();
  return true;
}

void Store::CannotWrite(const Failure& failure) {
  next_retry_ = Now() + waits_.retry;
  const std::string why = Why(failure);
  std::string problem = "Progress is not saved: " + why + ". The game keeps it and saves it as soon as it can.";
  if (problem != problem_)
    Log::Error("store: cannot write " + file_.string() + " (" + why + ": " + failure.message +
               "); the values are kept and written as soon as it can");
  problem_ = std::move(problem);
  why_ = why;
  // Kept beside the store too, so that a crash or a power loss does not take them.
  if (pendingCount() > 0 && changes_kept_ != changes_) {
    Failure ignored;
    WriteRecovery(ignored);
  }
}

std::string Store::Why(const Failure& f) const {
  const int primary = f.rc & 0xff;
  if (primary == SQLITE_FULL || f.sys_errno == ENOSPC || f.sys_errno == EDQUOT) return "the disk is full";
  if (IsBusy(f.rc)) return "another program is using the store file";
  if (f.sys_errno == EROFS) return "the disk is read-only";
  if (primary == SQLITE_NOMEM || f.sys_errno == ENOMEM) return "the machine is out of memory";
  if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || f.sys_errno == EACCES ||
      f.sys_errno == EPERM) {
    if (::access(file_.c_str(), F_OK) == 0 && ::access(file_.c_str(), W_OK) != 0) return "the store file is read-only";
    if (::access(dir_.c_str(), W_OK) != 0) return "the folder is read-only";
  }
  return "the disk reports an error (" + f.message + ")";
}

void Store::Retry() {
  if (pendingCount() > 0 && Now() >= next_retry_) Flush();
}

// ---- The recovery file ----

bool Store::WriteRecovery(Failure& failure) {
  if (!loaded_) return false;
  const std::filesystem::path file = recoveryFile(), part = WithSuffix(file, "-new");
  std::error_code ec;
  std::filesystem::remove(part, ec);
  sqlite3* db = nullptr;
  const int64_t sequence = std::max(recovery_sequence_, stored_sequence_) + 1;
  bool ok = sqlite3_open_v2(part.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  auto run = [&](const std::string& sql) {
    return ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  // Written whole under another name, then put in place: it is there complete or not at all.
  ok = run("PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL; BEGIN;") && run(kCreateTable) &&
       run("CREATE TABLE meta (sequence INTEGER NOT NULL, clear_all INTEGER NOT NULL);") &&
       run("INSERT INTO meta VALUES (" + std::to_string(sequence) + ", " + (clear_all_ ? "1" : "0") + ")");
  {
    Statement insert(db, kUpsert);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it)
      ok = insert.st && BindRow(insert.st, it->first, it->second) && sqlite3_step(insert.st) == SQLITE_DONE;
  }
  ok = run("COMMIT");
  if (!ok)
    failure = {db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN, db ? sqlite3_system_errno(db) : 0,
               db ? sqlite3_errmsg(db) : "cannot create the file"};
  ok = sqlite3_close(db) == SQLITE_OK && ok;  // every statement is finalized by now
  if (ok) {
    std::filesystem::rename(part, file, ec);
    if (ec) failure = {SQLITE_CANTOPEN, ec.value(), ec.message()};
    ok = !ec;
  }
  if (!ok) {
    std::filesystem::remove(part, ec);
    return false;
  }
  SyncFolder(dir_);
  recovery_sequence_ = sequence;
  recovery_on_disk_ = true;
  changes_kept_ = changes_;
  return true;
}

// The recovery file's content; false with `reason` when it is damaged.
bool Store::ReadRecovery(const std::filesystem::path& file, Recovery& out, std::string& reason) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  {
    Statement check(db, "PRAGMA quick_check");
    ok = ok && check.st && sqlite3_step(check.st) == SQLITE_ROW && sqlite3_column_text(check.st, 0) &&
         std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check.st, 0))) == "ok";
  }
  {
    Statement meta(db, "SELECT sequence, clear_all FROM meta");
    ok = ok && meta.st && sqlite3_step(meta.st) == SQLITE_ROW;
    if (ok) {
      out.sequence = sqlite3_column_int64(meta.st, 0);
      out.clear_all = sqlite3_column_int(meta.st, 1) != 0;
    }
  }
  {
    Statement all(db, "SELECT key, kind, value FROM kv");
    int rc = SQLITE_DONE;
    while (ok && all.st && (rc = sqlite3_step(all.st)) == SQLITE_ROW) ReadRow(all.st, Kind::Deleted, out.rows);
    ok = ok && all.st && rc == SQLITE_DONE;
  }
  reason = db ? sqlite3_errmsg(db) : "cannot open it";
  sqlite3_close_v2(db);
  return ok;
}

// Values the last run could not write, from its recovery file.
void Store::MergeRecovery() {
  const std::filesystem::path file = recoveryFile();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  Recovery recovery;
  std::string reason;
  if (!ReadRecovery(file, recovery, reason)) {
    std::filesystem::path aside = WithSuffix(file, ".damaged-" + TimeStamp());
    std::filesystem::rename(file, aside, ec);
    Log::Error("the store's recovery file " + file.string() + " is damaged (" + reason + ")" +
               (ec ? "" : "; it was moved to " + aside.string()));
    return;
  }
  recovery_on_disk_ = true;
  if (recovery.sequence <= stored_sequence_) {
    Log::Info("the store's recovery file " + file.string() + " holds nothing newer than the store; it is removed");
    RemoveRecovery();
    return;
  }
  if (recovery.clear_all) {
    values_.clear();
    pending_.clear();
    clear_all_ = true;
  }
  for (auto& [key, row] : recovery.rows) {
    if (row.kind == Kind::Deleted)
      values_.erase(key);
    else
      values_[key] = row;
    pending_[key] = std::move(row);
  }
  recovery_sequence_ = recovery.sequence;
  changes_kept_ = changes_;
  Log::Info("store: the values the last run could not write are taken from " + file.string() + ":" + PendingKeys());
}

void Store::RemoveRecovery() {
  std::error_code ec;
  if (std::filesystem::remove(recoveryFile(), ec) || !std::filesystem::exists(recoveryFile(), ec))
    recovery_on_disk_ = false;
}

// ---- Closing ----

std::string Store::PendingKeys() const {
  std::string keys = clear_all_ ? " (delete all)" : "";
  for (const auto& [key, row] : pending_) keys += " " + key;
  return keys;
}

Store::Closing Store::Close() {
  if (closing_) return *closing_;
  Closing out;
  batch_depth_ = 0;
  next_retry_ = {};
  busy_wait_ = waits_.close;
  const bool written = Flush();
  if (!written) {
    Failure failure;
    const std::string why = why_.empty() ? "the store cannot be written" : why_;
    if (loaded_ && ((changes_kept_ == changes_ && recovery_on_disk_) || WriteRecovery(failure))) {
      out.outcome = Closing::Outcome::Kept;
      out.message = "the store file " + file_.string() + " cannot be written now (" + why +
                    "); these values are kept in " + recoveryFile().string() +
                    " and written at the next start:" + PendingKeys();
    } else {
      out.outcome = Closing::Outcome::Lost;
      out.message = "progress is lost: these values could not be saved to " + file_.string() + " (" + why + ")" +
                    (loaded_ ? ", nor kept beside it" : "") + ":" + PendingKeys();
    }
  }
  CloseDb();
  closed_ = true;
  changes_at_close_ = changes_;
  closing_ = out;
  return out;
}

// A destructor must not throw: an allocation failing while the closing message is made
// would otherwise end the program before the recovery file is written.
Store::~Store() {
  if (g_store == this) g_store = nullptr;
  try {
    if (closed_ && changes_ != changes_at_close_)
      Log::Error("store: these values were set after the store closed and are not saved:" + PendingKeys());
    Closing c = Close();
    if (c.outcome != Closing::Outcome::Written) Log::Error("store: " + c.message);
  } catch (...) {
    CloseDb();
  }
}

// ---- Values ----

void Store::Put(std::string_view key, std::optional<Row> row) {
  if (row)
    values_.insert_or_assign(std::string(key), *row);
  else if (auto it = values_.find(key); it != values_.end())
    values_.erase(it);
  pending_.insert_or_assign(std::string(key), row ? std::move(*row) : Row{Kind::Deleted, 0, 0, {}});
  ++changes_;
  Written();
}

// After a change: on disk now, unless a batch holds it back or a recent attempt failed
// (then it waits for Retry, so that a held file costs no wait on every write).
void Store::Written() {
  if (problem_.empty() || Now() >= next_retry_) Flush();
}

Store::Batch::Batch(Store& store) : store_(store) { ++store_.batch_depth_; }
// The batch's writes stay pending when the flush cannot even be tried; the store's close writes them.
Store::Batch::~Batch() {
  if (--store_.batch_depth_ != 0) return;
  try {
    store_.Written();
  } catch (...) {
  }
}

const Store::Row* Store::Find(std::string_view key) const {
  auto it = values_.find(key);
  // Points into values_, so it must not be kept past a change to the store.
  return it == values_.end() ? nullptr : &it->second;
}

int32_t Store::GetInt(std::string_view key, int32_t fallback) const {
  return GetIntWithin(key, fallback, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

int32_t Store::GetIntWithin(std::string_view key, int32_t fallback, int32_t min, int32_t max) const {
  const Row* r = Find(key);
  if (!r || r->kind != Kind::Int) return fallback;
  if (r->i >= min && r->i <= max) return static_cast<int32_t>(r->i);
  const int32_t used = r->i < min ? min : max;
  if (out_of_range_reported_.insert(std::string(key)).second)
    Log::Error("store: \"" + std::string(key) + "\" holds " + std::to_string(r->i) + ", outside the range " +
               std::to_string(min) + " to " + std::to_string(max) + " the game can use; " + std::to_string(used) +
               " is used");
  return used;
}

float Store::GetFloat(std::string_view key, float fallback) const {
  const Row* r = Find(key);
  if (!r || r->kind != Kind::Float) return fallback;
  if (std::isfinite(r->f) && std::fabs(r->f) <= FLT_MAX) return static_cast<float>(r->f);
  const float used = std::isnan(r->f) ? fallback : r->f < 0 ? -FLT_MAX : FLT_MAX;
  if (out_of_range_reported_.insert(std::string(key)).second)
    Log::Error("store: \"" + std::string(key) + "\" holds " + std::to_string(r->f) + ", beyond a float's range; " +
               std::to_string(used) + " is used");
  return used;
}

std::string Store::GetString(std::string_view key, std::string_view fallback) const {
  const Row* r = Find(key);
  return r && r->kind == Kind::Text ? r->s : std::string(fallback);
}

bool Store::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::vector<std::pair<std::string, Store::ValueKind>> Store::Keys() const {
  std::vector<std::pair<std::string, ValueKind>> keys;
  for (const auto& [key, row] : values_)
    keys.emplace_back(key, row.kind == Kind::Int     ? ValueKind::Int
                           : row.kind == Kind::Float ? ValueKind::Float
                                                     : ValueKind::Text);
  return keys;
}

void Store::SetInt(std::string_view key, int32_t value) { Put(key, Row{Kind::Int, value, 0, {}}); }
// Kept as the double of the float, as it always was on disk.
void Store::SetFloat(std::string_view key, float value) { Put(key, Row{Kind::Float, 0, value, {}}); }
void Store::SetString(std::string_view key, std::string_view value) {
  Put(key, Row{Kind::Text, 0, 0, std::string(value)});
}
void Store::DeleteKey(std::string_view key) { Put(key, std::nullopt); }

void Store::DeleteAll() {
  values_.clear();
  pending_.clear();
  clear_all_ = true;
  ++changes_;
  Written();
}

}  // namespace zl
