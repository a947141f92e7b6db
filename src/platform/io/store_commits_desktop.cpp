#include "platform/io/store_commits.h"

namespace zl {

void WatchStoreCommits(sqlite3*) {}

}  // namespace zl
