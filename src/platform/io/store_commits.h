#pragma once
// What follows a commit of the store's file on each platform.
struct sqlite3;

namespace zl {

// Set up on every connection the store opens. On the desktop a commit is on disk when it
// returns; in the browser the file lives in memory until the page copies it to IndexedDB, so
// the page is asked for that copy after every commit.
void WatchStoreCommits(sqlite3* db);

}  // namespace zl
