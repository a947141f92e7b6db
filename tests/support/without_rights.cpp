/*
 * Changes the owner and mode of listed paths for an object's lifetime, and runs a function in a
 * forked child that gives up root and sends its string back through a pipe. Both use the same user
 * id, so under root the child owns the paths and their owner bits apply to it. Without root no ids
 * change.
 */
#include "support/without_rights.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {
constexpr uid_t kNobody = 65534;
bool Root() { return geteuid() == 0; }
}  // namespace

PathsWithoutRights::PathsWithoutRights(PathModes modes) : modes_(std::move(modes)) {
  for (const auto& [path, mode] : modes_) {
    if (Root() && chown(path.c_str(), kNobody, kNobody) != 0) continue;
    chmod(path.c_str(), mode);
  }
}

PathsWithoutRights::~PathsWithoutRights() {
  for (const auto& [path, mode] : modes_) {
    chmod(path.c_str(), std::filesystem::is_directory(path) ? 0755 : 0644);
    if (Root() && chown(path.c_str(), 0, 0) != 0) continue;
  }
}

std::string RunWithoutRights(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "the child failed: no pipe";
  pid_t pid = fork();
  if (pid < 0) return "the child failed: no fork";
  if (pid == 0) {
    close(pipe_fds[0]);
    // Groups and gid go first, because after setuid the process may no longer change them.
    if (Root() && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
    std::string out = body();
    for (size_t done = 0; done < out.size();) {
      ssize_t n = write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n <= 0) _exit(4);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  // While the parent held this write end open, the read loop would never see end of file.
  close(pipe_fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  // Waiting comes after reading: a child with more output than the pipe holds blocks until someone
  // reads.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child failed: status " + std::to_string(status) + "\n" + out;
  return out;
}

std::string WithoutRightsCommand() { return Root() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

}  // namespace testing_support
