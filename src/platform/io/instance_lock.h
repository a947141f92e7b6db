#pragma once
// One game per data folder: an advisory lock on "zestlow.lock" inside it, held while the
// lock object lives (the system drops it when the process ends, however it ends). In a
// folder the game may not write, an existing lock file is locked as it is; without one no
// lock is taken (nothing can be saved there, so two games cannot undo each other's progress).
#include <filesystem>
#include <optional>
#include <string>

namespace zl {

class InstanceLock {
 public:
  enum class Outcome { Taken, HeldElsewhere, Failed, ReadOnlyFolder };
  // Takes the lock of `dir` (which must exist). On HeldElsewhere or Failed, `error` says why;
  // on ReadOnlyFolder it says that no lock was taken.
  static Outcome Take(const std::filesystem::path& dir, std::optional<InstanceLock>& into, std::string& error);
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace zl
