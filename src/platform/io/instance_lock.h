#pragma once
// One game per data folder: an advisory lock on "zestlow.lock" inside it, held while the
// lock object lives (the system drops it when the process ends, however it ends).
#include <filesystem>
#include <optional>
#include <string>

namespace zl {

class InstanceLock {
 public:
  enum class Outcome { Taken, HeldElsewhere, Failed };
  // Takes the lock of `dir` (which must exist). On HeldElsewhere or Failed, `error` says why.
  static Outcome Take(const std::filesystem::path& dir, std::optional<InstanceLock>& into, std::string& error);
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace zl
