#include "platform/io/store.h"

#include <sqlite3.h>

#include <cstdlib>

#include "platform/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace zl {
namespace {
Store* g_store = nullptr;

struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Statement() { sqlite3_finalize(st); }
};

bool IsBusy(int rc) {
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
    default:
      return false;
  }
}

std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
}  // namespace

Store& Store::Get() { return *g_store; }
Store* Store::GetOrNull() { return g_store; }
void Store::SetCurrent(Store* store) { g_store = store; }

std::filesystem::path Store::DefaultDir(std::string_view program) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / program;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / program;
  return std::filesystem::current_path() / (std::string(program) + "-data");
}

Store::Store(const std::filesystem::path& dir, Waits waits) : file_(dir / "store.db"), waits_(waits) {
  std::string reason;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  OpenResult result = OpenResult::Unusable;
  if (ec || !std::filesystem::is_directory(dir))
    reason = "cannot create the data folder " + dir.string() + (ec ? ": " + ec.message() : "");
  else
    result = Open(reason);
  if (result == OpenResult::Busy) {
    Close();
    throw StoreBusyError("the store file " + file_.string() + " is in use by another program (" + reason + ")");
  }
  if (result == OpenResult::Damaged) {
    // Not a database, or not ours: keep the old file for inspection and start afresh.
    Close();
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::filesystem::path aside = file_;
    aside += ".damaged-" + std::to_string(stamp);
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
      reason = "the damaged store file cannot be moved aside: " + ec.message();
      result = OpenResult::Unusable;
    } else {
      for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path side = file_;
        side += suffix;
        std::filesystem::remove(side, ec);
      }
      set_aside_ = aside;
      Log::Error("the store file " + file_.string() + " is damaged (" + reason + "); it was moved to " +
                 aside.string() + " and a fresh store is used");
      values_.clear();
      result = Open(reason);
    }
  }
  if (result != OpenResult::Ok) {
    Close();
    values_.clear();
    Log::Error("the store file " + file_.string() + " cannot be used (" + reason +
               "); progress is kept in memory only");
    problem_ = "Progress cannot be saved: " + reason;
  }
}

Store::~Store() {
  if (g_store == this) g_store = nullptr;
  batch_depth_ = 0;
  if (db_) sqlite3_busy_timeout(db_, static_cast<int>(waits_.close.count()));
  if (!Flush()) {
    std::string lost;
    if (clear_all_) lost = " (delete all)";
    for (const auto& [key, row] : pending_) lost += " " + key;
    Log::Error("store: these values could not be written to " + file_.string() + ":" + lost);
  }
  Close();
}

Store::OpenResult Store::Open(std::string& reason) {
  auto failed = [&](int rc) {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return IsBusy(rc) ? OpenResult::Busy : IsUnusable(rc) ? OpenResult::Unusable : OpenResult::Damaged;
  };
  int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  sqlite3_busy_timeout(db_, static_cast<int>(waits_.open.count()));
  // WAL with a full sync on every commit: a write that returned survives a crash or power loss.
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);";
  if ((rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
#ifdef __EMSCRIPTEN__
  // In the browser the file lives in memory until the page copies it to IndexedDB: ask the
  // page for that copy after every commit.
  sqlite3_commit_hook(
      db_,
      [](void*) {
        EM_ASM(if (Module.zlStoreWritten) Module.zlStoreWritten(););
        return 0;
      },
      nullptr);
#endif
  {
    Statement check(db_, "PRAGMA quick_check");
    rc = check.st ? sqlite3_step(check.st) : sqlite3_errcode(db_);
    if (rc != SQLITE_ROW) return failed(rc);
    const unsigned char* verdict = sqlite3_column_text(check.st, 0);
    std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
    if (text != "ok") {
      reason = "integrity check: " + text;
      return OpenResult::Damaged;
    }
  }
  Statement all(db_, "SELECT key, kind, value FROM kv");
  if (!all.st) return failed(sqlite3_errcode(db_));
  while ((rc = sqlite3_step(all.st)) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(all.st, 0);
    if (!key) continue;
    Row r;
    r.kind = static_cast<Kind>(sqlite3_column_int(all.st, 1));
    r.i = sqlite3_column_int64(all.st, 2);
    r.f = sqlite3_column_double(all.st, 2);
    if (const unsigned char* t = sqlite3_column_text(all.st, 2)) r.s = reinterpret_cast<const char*>(t);
    values_[reinterpret_cast<const char*>(key)] = std::move(r);
  }
  if (rc != SQLITE_DONE) return failed(rc);
  sqlite3_busy_timeout(db_, static_cast<int>(waits_.write.count()));
  return OpenResult::Ok;
}

void Store::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Store::WritePending(std::string& reason) {
  auto run = [&](const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    reason = sqlite3_errmsg(db_);
    return false;
  };
  if (!run("BEGIN IMMEDIATE")) return false;
  bool ok = !clear_all_ || run("DELETE FROM kv");
  Statement upsert(db_,
                   "INSERT INTO kv (key, kind, value) VALUES (?, ?, ?) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  Statement erase(db_, "DELETE FROM kv WHERE key = ?");
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    const auto& [key, row] = *it;
    sqlite3_stmt* st = row ? upsert.st : erase.st;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (row) {
      sqlite3_bind_int(st, 2, static_cast<int>(row->kind));
      switch (row->kind) {
        case Kind::Int:
          sqlite3_bind_int64(st, 3, row->i);
          break;
        case Kind::Float:
          sqlite3_bind_double(st, 3, row->f);
          break;
        case Kind::Text:
          sqlite3_bind_text(st, 3, row->s.data(), static_cast<int>(row->s.size()), SQLITE_TRANSIENT);
          break;
      }
    }
    if (sqlite3_step(st) != SQLITE_DONE) {
      reason = sqlite3_errmsg(db_);
      ok = false;
    }
  }
  ok = ok && run("COMMIT");
  if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

bool Store::Flush() {
  if (pendingCount() == 0) return true;
  if (batch_depth_ > 0 || !db_) return false;
  std::string reason;
  if (WritePending(reason)) {
    pending_.clear();
    clear_all_ = false;
    ++commits_;
    if (!problem_.empty()) Log::Info("the store file " + file_.string() + " is written again");
    problem_.clear();
    return true;
  }
  next_retry_ = Now() + waits_.retry;
  if (problem_.empty())
    Log::Error("store: cannot write " + file_.string() + " (" + reason +
               "); the values are kept and written as soon as it can");
  problem_ = "Progress not saved yet (" + reason + "): it is kept and saved as soon as the store can be written";
  return false;
}

void Store::Retry() {
  if (pendingCount() > 0 && Now() >= next_retry_) Flush();
}

void Store::Put(std::string_view key, std::optional<Row> row) {
  if (row)
    values_.insert_or_assign(std::string(key), *row);
  else if (auto it = values_.find(key); it != values_.end())
    values_.erase(it);
  pending_.insert_or_assign(std::string(key), std::move(row));
  Written();
}

// After a change: on disk now, unless a batch holds it back or a recent attempt failed
// (then it waits for Retry, so that a held file costs no wait on every write).
void Store::Written() {
  if (problem_.empty() || Now() >= next_retry_) Flush();
}

Store::Batch::Batch(Store& store) : store_(store) { ++store_.batch_depth_; }
Store::Batch::~Batch() {
  if (--store_.batch_depth_ == 0) store_.Written();
}

const Store::Row* Store::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int32_t Store::GetInt(std::string_view key, int32_t fallback) const {
  const Row* r = Find(key);
  return r && r->kind == Kind::Int ? static_cast<int32_t>(r->i) : fallback;
}

float Store::GetFloat(std::string_view key, float fallback) const {
  const Row* r = Find(key);
  return r && r->kind == Kind::Float ? static_cast<float>(r->f) : fallback;
}

std::string Store::GetString(std::string_view key, std::string_view fallback) const {
  const Row* r = Find(key);
  return r && r->kind == Kind::Text ? r->s : std::string(fallback);
}

bool Store::HasKey(std::string_view key) const { return Find(key) != nullptr; }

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
  Written();
}

}  // namespace zl
