#pragma once
// A disk that fails on purpose, under the store: an SQLite file system (VFS) over the
// machine's own, and an allocator over SQLite's, that count the operations the store makes
// (writes, syncs, truncations, shared-memory maps, allocations) and fail the ones a test
// picks with the error a full or failing disk gives. It can also hold a quota of free space.
//
// While one lives it is SQLite's default file system, so every store opened meanwhile goes
// through it; make it before any store opens, since it restarts SQLite to put in its
// allocator. Real syncs are left out (the test runs many play cycles; what reaches the
// files, not when, is what it checks).
#include <cstdint>
#include <optional>

namespace testing_support {

class FaultyDisk {
 public:
  // What a failing operation reports.
  enum class Fault { DiskFull, IoError };
  // Kinds of operations, to count and fail.
  enum Ops : unsigned { kWrite = 1, kSync = 2, kTruncate = 4, kShmMap = 8, kAlloc = 16, kFiles = 15 };

  FaultyDisk();
  ~FaultyDisk();
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  // From now on, counts the operations of the kinds in `ops` from 1 and fails numbers `first`
  // to `first + count - 1` with `fault` (count < 0: every one from `first` on).
  void FailFrom(unsigned ops, int64_t first, int64_t count, Fault fault);
  // Counts the operations of the kinds in `ops` from 1 and fails none.
  void Count(unsigned ops) { FailFrom(ops, 0, 0, Fault::DiskFull); }
  // No more failures (the count goes on).
  void Heal();
  int64_t counted() const;
  int64_t failed() const;

  // A disk with this many bytes free for the files to grow into (unset: as the machine has).
  void SetFreeBytes(std::optional<int64_t> bytes);
};

}  // namespace testing_support
