/*
 * Puts a layer between SQLite and the machine: a VFS whose files wrap the real ones, and an
 * allocator that wraps SQLite's own. Operations that can be made to fail first ask Fails, which
 * numbers them and decides by the plan in g; most other calls are passed straight on. Writes must
 * also fit a quota kept by file name. Both layers share the one global g, so a single FaultyDisk
 * may live at a time.
 */
#include "support/faulty_disk.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace testing_support {
namespace {

struct State {
  std::atomic<unsigned> ops{0};
  std::atomic<int64_t> counted{0}, failed{0};
  // A first of 0 means that nothing fails; a negative count means no end.
  int64_t first = 0, count = 0;
  FaultyDisk::Fault fault = FaultyDisk::Fault::DiskFull;
  std::mutex sizes_mutex;
  std::optional<int64_t> free_bytes;
  std::map<std::string, int64_t> sizes;  // of the files as the quota sees them
  sqlite3_vfs* real = nullptr;
  sqlite3_mem_methods real_mem{};
};
State g;

// Counts an operation of kind `op`; true when it is to fail.
bool Fails(unsigned op) {
  if (!(g.ops.load() & op)) return false;
  int64_t n = ++g.counted;
  // With first 3 and count 2, numbers 3 and 4 fail and 5 goes through again.
  bool fail = g.first > 0 && n >= g.first && (g.count < 0 || n < g.first + g.count);
  if (fail) ++g.failed;
  return fail;
}

// The code SQLite gets, with the errno the system would leave (SQLite asks for it).
int FaultCode(int io_error) {
  const bool full = g.fault == FaultyDisk::Fault::DiskFull;
  errno = full ? ENOSPC : EIO;
  return full ? SQLITE_FULL : io_error;
}

// SQLite holds a pointer to base, which must stay the first member for the casts below to reach
// the File around it. The real file's structure lies right behind this one in the same block.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
  std::string name;
};
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const std::string& Name(sqlite3_file* f) { return reinterpret_cast<File*>(f)->name; }

// Room on the quota for `file` to reach `end` bytes.
bool Grow(const std::string& file, int64_t end) {
  std::lock_guard<std::mutex> lock(g.sizes_mutex);
  int64_t& size = g.sizes[file];
  // Overwriting within the known size costs nothing. Growing from 4096 to 12288 bytes costs 8192;
  // with less than that free, the call returns false and charges nothing.
  if (end <= size) return true;
  if (g.free_bytes && *g.free_bytes < end - size) return false;
  if (g.free_bytes) *g.free_bytes -= end - size;
  // The size is kept up even with no quota set, so that a quota set later charges just the new
  // growth.
  size = end;
  return true;
}
void Shrink(const std::string& file, int64_t end) {
  std::lock_guard<std::mutex> lock(g.sizes_mutex);
  auto it = g.sizes.find(file);
  if (it == g.sizes.end() || end >= it->second) return;
  if (g.free_bytes) *g.free_bytes += it->second - end;
  it->second = end;
}

int Close(sqlite3_file* f) {
  int rc = Real(f)->pMethods->xClose(Real(f));
  // SQLite releases the block as raw memory, so the string built in Open has to be destroyed by
  // hand.
  reinterpret_cast<File*>(f)->name.~basic_string();
  return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), buf, n, at); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  // The planned fault comes before the quota, so a write that fails here uses up no space. A
  // refusal by the quota does not add to failed.
  if (Fails(FaultyDisk::kWrite)) return FaultCode(SQLITE_IOERR_WRITE);
  if (!Grow(Name(f), at + n)) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), buf, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Fails(FaultyDisk::kTruncate)) return FaultCode(SQLITE_IOERR_TRUNCATE);
  int rc = Real(f)->pMethods->xTruncate(Real(f), size);
  if (rc == SQLITE_OK) Shrink(Name(f), size);
  return rc;
}
int Sync(sqlite3_file*, int) { return Fails(FaultyDisk::kSync) ? FaultCode(SQLITE_IOERR_FSYNC) : SQLITE_OK; }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  // A full disk cannot give the shared-memory index its room: SQLite reports an I/O error.
  if (extend && Fails(FaultyDisk::kShmMap)) {
    FaultCode(0);
    return SQLITE_IOERR_SHMSIZE;
  }
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), at, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); }

// Version 3 tells SQLite that the shared-memory calls, which WAL needs, and the fetch calls are
// present. Entries are matched by position, so they must keep the order of SQLite's structure.
const sqlite3_io_methods kFileMethods = {3,
                                         Close,
                                         Read,
                                         Write,
                                         Truncate,
                                         Sync,
                                         FileSize,
                                         Lock,
                                         Unlock,
                                         CheckReservedLock,
                                         FileControl,
                                         SectorSize,
                                         DeviceCharacteristics,
                                         ShmMap,
                                         ShmLock,
                                         ShmBarrier,
                                         ShmUnmap,
                                         Fetch,
                                         Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  File* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  int rc = g.real->xOpen(g.real, name, file->real, flags, out_flags);
  if (rc != SQLITE_OK || !file->real->pMethods) {
    // A null pMethods keeps SQLite from calling Close, which would destroy a name that has not
    // been built yet.
    file->base.pMethods = nullptr;
    return rc;
  }
  new (&file->name) std::string(name ? name : "");
  if (name) {
    sqlite3_int64 size = 0;
    file->real->pMethods->xFileSize(file->real, &size);
    std::lock_guard<std::mutex> lock(g.sizes_mutex);
    // Bytes already on disk are recorded without a charge. emplace leaves an existing entry alone,
    // so a second open does not reset the size.
    g.sizes.emplace(name, size);
  }
  file->base.pMethods = &kFileMethods;
  return SQLITE_OK;
}
int Delete(sqlite3_vfs*, const char* name, int sync_dir) {
  struct stat st {};
  // Measured before the delete, as there is nothing to measure afterwards; a missing file counts
  // as 0.
  int64_t size = ::stat(name, &st) == 0 ? st.st_size : 0;
  int rc = g.real->xDelete(g.real, name, sync_dir);
  if (rc == SQLITE_OK) {
    std::lock_guard<std::mutex> lock(g.sizes_mutex);
    if (g.free_bytes) *g.free_bytes += size;
    g.sizes.erase(name);
  }
  return rc;
}
// The forwards pass g.real as the VFS, because the real functions expect their own object and not
// the wrapper.
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g.real->xAccess(g.real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g.real->xFullPathname(g.real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g.real->xDlOpen(g.real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g.real->xDlError(g.real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g.real->xDlSym(g.real, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { g.real->xDlClose(g.real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g.real->xRandomness(g.real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g.real->xSleep(g.real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g.real->xCurrentTime(g.real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g.real->xGetLastError(g.real, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g.real->xCurrentTimeInt64(g.real, out); }

sqlite3_vfs g_vfs = {};

void* Malloc(int n) { return Fails(FaultyDisk::kAlloc) ? nullptr : g.real_mem.xMalloc(n); }
void Free(void* p) { g.real_mem.xFree(p); }
void* Realloc(void* p, int n) {
  // A request that fits the block is not counted, such as 60 bytes in a block of 64. After a null
  // the old block stays valid.
  if (n > g.real_mem.xSize(p) && Fails(FaultyDisk::kAlloc)) return nullptr;
  return g.real_mem.xRealloc(p, n);
}
int Size(void* p) { return g.real_mem.xSize(p); }
int Roundup(int n) { return g.real_mem.xRoundup(n); }
int MemInit(void* data) { return g.real_mem.xInit(data); }
void MemShutdown(void* data) { g.real_mem.xShutdown(data); }

}  // namespace

FaultyDisk::FaultyDisk() {
  g.ops = 0;
  g.counted = g.failed = 0;
  g.first = g.count = 0;
  g.free_bytes.reset();
  g.sizes.clear();
  // SQLite accepts a new allocator only while it is shut down.
  sqlite3_shutdown();
  // Read before the replacement goes in; later it would return the wrappers, which would then call
  // themselves.
  sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g.real_mem);
  static sqlite3_mem_methods mem;
  mem = {Malloc, Free, Realloc, Size, Roundup, MemInit, MemShutdown, g.real_mem.pAppData};
  sqlite3_config(SQLITE_CONFIG_MALLOC, &mem);
  sqlite3_initialize();
  // Looked up before g_vfs becomes the default, or the wrapper would find and call itself.
  g.real = sqlite3_vfs_find(nullptr);
  // The file size asks SQLite for room for File plus the real structure that Open places behind
  // it.
  g_vfs = {3,
           static_cast<int>(sizeof(File)) + g.real->szOsFile,
           g.real->mxPathname,
           nullptr,
           "faulty",
           nullptr,
           Open,
           Delete,
           Access,
           FullPathname,
           DlOpen,
           DlError,
           DlSym,
           DlClose,
           Randomness,
           Sleep,
           CurrentTime,
           GetLastError,
           CurrentTimeInt64,
           nullptr,
           nullptr,
           nullptr};
  sqlite3_vfs_register(&g_vfs, 1);
}

FaultyDisk::~FaultyDisk() {
  // Stores must be closed by now, since their files run through g_vfs and their memory came from
  // the allocator taken out here.
  sqlite3_vfs_unregister(&g_vfs);
  sqlite3_shutdown();
  sqlite3_config(SQLITE_CONFIG_MALLOC, &g.real_mem);
  sqlite3_initialize();
  g.ops = 0;
}

void FaultyDisk::FailFrom(unsigned ops, int64_t first, int64_t count, Fault fault) {
  // Counting is off while the plan changes; ops is set last, once the numbers are complete.
  g.ops = 0;
  g.first = first;
  g.count = count;
  g.fault = fault;
  g.counted = g.failed = 0;
  g.ops = ops;
}

void FaultyDisk::Heal() { g.first = 0; }
int64_t FaultyDisk::counted() const { return g.counted; }
int64_t FaultyDisk::failed() const { return g.failed; }

void FaultyDisk::SetFreeBytes(std::optional<int64_t> bytes) {
  // Recorded sizes are kept, so existing files are not charged: with 4096 bytes free, a file of
  // 8192 can grow to 12288.
  std::lock_guard<std::mutex> lock(g.sizes_mutex);
  g.free_bytes = bytes;
}

}  // namespace testing_support
