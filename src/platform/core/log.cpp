#include "platform/core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

namespace zl {
namespace {
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
bool g_quiet = false;

// The log file. Lines from worker threads interleave whole; the descriptor is kept apart
// for the signal handler, which may use nothing but write().
std::mutex g_file_mutex;
std::FILE* g_file = nullptr;
volatile int g_file_fd = -1;

constexpr const char* kLogPrefix = "zestlow-";
constexpr const char* kLogSuffix = ".log";

// Local time as "2026-12-24 15:10:45.123"; `file_name` gives "2026-12-24_15-10-45-123".
std::string LocalTimeText(std::chrono::system_clock::time_point now, bool file_name) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  int ms =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  std::strftime(text, sizeof text, file_name ? "%Y-%m-%d_%H-%M-%S" : "%Y-%m-%d %H:%M:%S", &local);
  char out[48];
  std::snprintf(out, sizeof out, file_name ? "%s-%03d" : "%s.%03d", text, ms);
  return out;
}

// Only async-signal-safe calls in here.
void OnFatalSignal(int sig) {
  const char* what = sig == SIGSEGV   ? "SIGSEGV (invalid memory access)"
                     : sig == SIGABRT ? "SIGABRT (aborted)"
                     : sig == SIGFPE  ? "SIGFPE (arithmetic fault)"
                     : sig == SIGILL  ? "SIGILL (illegal instruction)"
                     : sig == SIGBUS  ? "SIGBUS (bus error)"
                                      : "a fatal signal";
  const char* head = "[error] fatal: the program stopped on ";
  for (int fd : {static_cast<int>(g_file_fd), 2}) {
    if (fd < 0) continue;
    ssize_t ignored = write(fd, head, std::strlen(head));
    ignored = write(fd, what, std::strlen(what));
    ignored = write(fd, "\n", 1);
    (void)ignored;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  std::string what = "fatal: the program stopped on an uncaught fault";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what += std::string(": ") + ex.what();
    } catch (...) {
      what += " of an unknown kind";
    }
  }
  Log::Error(what);
  std::signal(SIGABRT, SIG_DFL);  // the abort below is already reported
  std::abort();
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::ToFile(LogLevel level, std::string_view text) {
  std::lock_guard<std::mutex> lock(g_file_mutex);
  if (!g_file) return;
  std::fprintf(g_file, "%s %s %.*s\n", LocalTimeText(std::chrono::system_clock::now(), false).c_str(),
               level == LogLevel::Error ? "[error]" : "[info]", static_cast<int>(text.size()), text.data());
  std::fflush(g_file);  // on disk before a crash can take it
}

void Log::Write(LogLevel level, std::string_view text) {
  ToFile(level, text);
  if (auto& sink = CurrentSink()) {
    sink(LogLine{level, std::string(text)});
    return;
  }
  if (level == LogLevel::Info && g_quiet) return;
  std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]", static_cast<int>(text.size()),
               text.data());
}

void Log::SetSink(Sink sink) { CurrentSink() = std::move(sink); }
void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

std::filesystem::path Log::OpenFile(const std::filesystem::path& dir, int keep, std::string& error) {
  namespace fs = std::filesystem;
  CloseFile();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    error = "cannot make the log folder " + dir.string() + (ec ? ": " + ec.message() : "");
    return {};
  }
  // The names sort by their time: the oldest go first.
  std::vector<fs::path> old;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(kLogPrefix, 0) == 0 && name.size() > std::strlen(kLogSuffix) &&
        name.compare(name.size() - std::strlen(kLogSuffix), std::string::npos, kLogSuffix) == 0)
      old.push_back(entry.path());
  }
  std::sort(old.begin(), old.end());
  for (size_t i = 0; i + std::max(keep - 1, 0) < old.size(); ++i) fs::remove(old[i], ec);

  // Two runs in the same millisecond take the next free name.
  auto now = std::chrono::system_clock::now();
  for (int attempt = 0; attempt < 1000; ++attempt, now += std::chrono::milliseconds(1)) {
    fs::path file = dir / (kLogPrefix + LocalTimeText(now, true) + kLogSuffix);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = "cannot write the log file " + file.string() + ": " + std::strerror(errno);
      return {};
    }
    std::lock_guard<std::mutex> lock(g_file_mutex);
    g_file = fdopen(fd, "w");
    g_file_fd = fd;
    return file;
  }
  error = "cannot find a free name for the log file in " + dir.string();
  return {};
}

void Log::CloseFile() {
  std::lock_guard<std::mutex> lock(g_file_mutex);
  if (!g_file) return;
  g_file_fd = -1;
  std::fclose(g_file);
  g_file = nullptr;
}

void Log::InstallFaultHandlers() {
  std::set_terminate(OnTerminate);
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, OnFatalSignal);
}

LogCapture::LogCapture() {
  Log::SetSink([this](const LogLine& line) { lines_.push_back(line); });
}
LogCapture::~LogCapture() { Log::SetSink(nullptr); }

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace zl
