/*
 * Opens a store file with SQLite directly, apart from the Store class, to read one value or to run
 * SQL from a second connection.
 */
#include "support/store_file.h"

#include <sqlite3.h>

namespace testing_support {

std::optional<int64_t> StoredOnDisk(const std::filesystem::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<int64_t> v;
  // Read-only without the create flag, so a file that does not exist fails to open and yields
  // nothing.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  // Needed after a failed open too, as SQLite may hand back a handle even then.
  sqlite3_close(db);
  return v;
}

OtherProgram::OtherProgram(std::filesystem::path f) : file(std::move(f)) { sqlite3_open(file.c_str(), &db); }
OtherProgram::~OtherProgram() { sqlite3_close(db); }
bool OtherProgram::Exec(const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace testing_support
