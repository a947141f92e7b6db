/*
 * Takes an exclusive, non-blocking flock on a file in the data folder and ties it to an open
 * descriptor. Take() hands that descriptor to an InstanceLock, whose destructor closes it and so
 * releases the lock.
 */
#include "platform/io/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zl {

InstanceLock::Outcome InstanceLock::Take(const std::filesystem::path& dir, std::optional<InstanceLock>& into,
                                         std::string& error) {
  std::filesystem::path file = dir / "zestlow.lock";
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a lock needs no write access
    if (fd < 0 && errno == ENOENT) {
      error = "the data folder " + dir.string() + " is read-only: the game runs without its one-copy lock";
      return Outcome::ReadOnlyFolder;
    }
  }
  if (fd < 0) {
    error = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
    return Outcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may change errno.
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      error = "another copy of zestlow is running on the data folder " + dir.string();
      return Outcome::HeldElsewhere;
    }
    error = "cannot lock " + file.string() + ": " + std::strerror(e);
    return Outcome::Failed;
  }
  // The temporary's descriptor becomes -1 when it is moved from, so its destructor does not close
  // the one that holds the lock.
  into.emplace(InstanceLock(fd));
  return Outcome::Taken;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zl
