#include "platform/io/store.h"

#include <sqlite3.h>

#include <chrono>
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
}  // namespace

Store& Store::Get() { return *g_store; }
Store* Store::GetOrNull() { return g_store; }
void Store::SetCurrent(Store* store) { g_store = store; }

std::filesystem::path Store::DefaultDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "zestlow";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "zestlow";
  return std::filesystem::current_path() / "zestlow-data";
}

Store::Store(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  file_ = dir / "store.db";
  if (Open()) return;
  // Damaged or unreadable: keep the old file for inspection and start afresh.
  Close();
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::filesystem::path aside = file_;
  aside += ".damaged-" + std::to_string(stamp);
  std::filesystem::rename(file_, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = file_;
    side += suffix;
    std::filesystem::remove(side, ec);
  }
  set_aside_ = aside;
  Log::Error("the store file " + file_.string() + " is damaged or unreadable; it was moved to " + aside.string() +
             " and a fresh store is used");
  if (!Open()) {
    Close();
    Log::Error("cannot create the store file " + file_.string() + "; progress is kept in memory only");
    sqlite3_open(":memory:", &db_);
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)", nullptr,
                 nullptr, nullptr);
  }
}

Store::~Store() {
  if (g_store == this) g_store = nullptr;
  Close();
}

bool Store::Open() {
  if (sqlite3_open(file_.c_str(), &db_) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db_, 2000);
  // WAL with a full sync on every commit: a write that returned survives a crash or power loss.
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);";
  if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
#ifdef __EMSCRIPTEN__
  // In the browser the file lives in memory until the page copies it to IndexedDB: ask the
  // page for that copy after every commit.
  sqlite3_commit_hook(
      db_, [](void*) {
        EM_ASM(if (Module.zlStoreWritten) Module.zlStoreWritten(););
        return 0;
      },
      nullptr);
#endif
  Statement check(db_, "PRAGMA quick_check");
  if (!check.st || sqlite3_step(check.st) != SQLITE_ROW) return false;
  const unsigned char* verdict = sqlite3_column_text(check.st, 0);
  if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") return false;
  Statement probe(db_, "SELECT key, kind, value FROM kv LIMIT 1");
  if (!probe.st) return false;
  int rc = sqlite3_step(probe.st);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

void Store::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void Store::Check(int rc, const char* what) const {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    Log::Error(std::string("store: ") + what + " failed: " + sqlite3_errmsg(db_));
}

std::optional<Store::Row> Store::Fetch(std::string_view key) const {
  Statement q(db_, "SELECT kind, value FROM kv WHERE key = ?");
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(q.st);
  if (rc != SQLITE_ROW) {
    Check(rc, "read");
    return std::nullopt;
  }
  Row r;
  r.kind = static_cast<Kind>(sqlite3_column_int(q.st, 0));
  r.i = sqlite3_column_int64(q.st, 1);
  r.f = sqlite3_column_double(q.st, 1);
  if (const unsigned char* t = sqlite3_column_text(q.st, 1)) r.s = reinterpret_cast<const char*>(t);
  return r;
}

void Store::Put(std::string_view key, Kind kind, const void* value) {
  Statement q(db_, "INSERT INTO kv (key, kind, value) VALUES (?, ?, ?) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(q.st, 2, static_cast<int>(kind));
  switch (kind) {
    case Kind::Int: sqlite3_bind_int64(q.st, 3, *static_cast<const int32_t*>(value)); break;
    case Kind::Float: sqlite3_bind_double(q.st, 3, *static_cast<const float*>(value)); break;
    case Kind::Text: {
      auto* s = static_cast<const std::string_view*>(value);
      sqlite3_bind_text(q.st, 3, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      break;
    }
  }
  Check(sqlite3_step(q.st), "write");
}

int32_t Store::GetInt(std::string_view key, int32_t fallback) const {
  auto r = Fetch(key);
  if (!r || r->kind != Kind::Int) return fallback;
  return static_cast<int32_t>(r->i);
}

float Store::GetFloat(std::string_view key, float fallback) const {
  auto r = Fetch(key);
  if (!r || r->kind != Kind::Float) return fallback;
  return static_cast<float>(r->f);
}

std::string Store::GetString(std::string_view key, std::string_view fallback) const {
  auto r = Fetch(key);
  if (!r || r->kind != Kind::Text) return std::string(fallback);
  return r->s;
}

bool Store::HasKey(std::string_view key) const { return Fetch(key).has_value(); }

void Store::SetInt(std::string_view key, int32_t value) { Put(key, Kind::Int, &value); }
void Store::SetFloat(std::string_view key, float value) { Put(key, Kind::Float, &value); }
void Store::SetString(std::string_view key, std::string_view value) { Put(key, Kind::Text, &value); }

void Store::DeleteKey(std::string_view key) {
  Statement q(db_, "DELETE FROM kv WHERE key = ?");
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  Check(sqlite3_step(q.st), "delete");
}

void Store::DeleteAll() { Check(sqlite3_exec(db_, "DELETE FROM kv", nullptr, nullptr, nullptr), "delete all"); }

}  // namespace zl
