/*
 * Hooks SQLite commits to call the page's zlStoreWritten if it is defined; returning 0 lets the
 * commit proceed.
 */
#include <emscripten.h>
#include <sqlite3.h>

#include "platform/io/store_commits.h"

namespace zl {

void WatchStoreCommits(sqlite3* db) {
  sqlite3_commit_hook(
      db,
      [](void*) {
        EM_ASM(if (Module.zlStoreWritten) Module.zlStoreWritten(););
        return 0;
      },
      nullptr);
}

}  // namespace zl
