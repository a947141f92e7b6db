/*
 * Turns text into single escaped log lines and passes each to the log file, then to a sink or,
 * when none is set, to stderr. A call goes through Write, which compares the line's shape with the
 * run in CurrentRepeats and holds it back or hands it to Emit. The run and the file each have
 * their own mutex, and the two are not held together: a summary is built under the run's lock and
 * emitted after its release. Crash handlers bypass this path and write straight to the descriptor.
 */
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
#include <optional>

namespace zl {
namespace {
// Function-local, so the sink is constructed on first use, even when a line is logged during
// static initialization.
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
bool g_quiet = false;

// The log file. Lines from worker threads interleave whole; the descriptor is kept apart
// for the signal handler, which may use nothing but write().
std::mutex g_file_mutex;
std::FILE* g_file = nullptr;
// Holds -1 when no file is open. OpenFile sets it after g_file and CloseFile clears it before
// fclose, so the handler does not use a descriptor that is already closed.
volatile int g_file_fd = -1;

constexpr const char* kLogPrefix = "zestlow-";
constexpr const char* kLogSuffix = ".log";

// Local time as "2026-12-24 15:10:45.123"; `file_name` gives "2026-12-24_15-10-45-123".
std::string LocalTimeText(std::chrono::system_clock::time_point now, bool file_name) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The milliseconds within the second: a count of 1700000000123 since the epoch leaves 123.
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
  // The file comes first, then stderr (descriptor 2).
  for (int fd : {static_cast<int>(g_file_fd), 2}) {
    if (fd < 0) continue;
    // A line the file cannot take is lost: nothing more can be done inside a signal handler.
    for (const char* part : {head, what, "\n"}) {
      [[maybe_unused]] ssize_t written = write(fd, part, std::strlen(part));
    }
  }
  // With the default action back, raising the signal again ends the program by that same signal
  // instead of running this handler once more.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  std::string what = "fatal: the program stopped on an uncaught fault";
  // Null when terminate was reached without an exception in flight; the plain message is then
  // logged.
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

// The run of lines alike being written, and how many of it were held back.
struct Repeats {
  std::mutex mutex;
  std::string shape;
  LogLevel level = LogLevel::Info;
  // `lines` counts the whole run, held-back lines included.
  size_t lines = 0, held_back = 0;
};
Repeats& CurrentRepeats() {
  static Repeats repeats;
  return repeats;
}

// A line without its numbers and the contents of its quotes: what lines alike share.
std::string ShapeOf(std::string_view line) {
  std::string shape;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    // The quote marks themselves stay, so cell 12 is "abc" and cell 7 is "x" both become cell  is
    // "". An unclosed quote drops the rest of the line from the shape.
    if ((quoted && c != '"') || (c >= '0' && c <= '9')) continue;
    shape += c;
  }
  return shape;
}

// The line that sums up the held-back lines of the run, if any; the run ends.
std::optional<LogLine> EndRun(Repeats& r) {
  // The caller holds r.mutex and emits the result only after releasing it.
  std::optional<LogLine> out;
  if (r.held_back > 0) out = LogLine{r.level, "... and " + std::to_string(r.held_back) + " more like it"};
  r.shape.clear();
  r.lines = r.held_back = 0;
  return out;
}

void Emit(LogLevel level, const std::string& line) {
  // The file gets the line before the sink and quiet checks, so neither setting can keep it out.
  Log::ToFile(level, line);
  if (auto& sink = CurrentSink()) {
    sink(LogLine{level, line});
    return;
  }
  if (level == LogLevel::Info && g_quiet) return;
  std::fprintf(stderr, "%s %s\n", level == LogLevel::Error ? "[error]" : "[info]", line.c_str());
}
}  // namespace

std::string Log::OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could compare as
    // negative and be escaped as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      // High half first: byte 0x1b gives 1 and then b, written as \x1b.
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

// The limit counts input bytes before escaping, so the quoted part can come out longer. With the
// default 80, a 100-byte input shows its first 80 bytes, then ..." (100 bytes).
std::string Log::Quote(std::string_view input, size_t max_chars) {
  if (input.size() <= max_chars) return "\"" + OneLine(input) + "\"";
  return "\"" + OneLine(input.substr(0, max_chars)) + "...\" (" + std::to_string(input.size()) + " bytes)";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::EndRepeats() {
  Repeats& r = CurrentRepeats();
  std::optional<LogLine> summary;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    summary = EndRun(r);
  }
  if (summary) Emit(summary->level, summary->text);
}

void Log::ToFile(LogLevel level, std::string_view text) {
  // Lines from Emit are already escaped; a second pass leaves them unchanged, because the escapes
  // contain no control characters.
  const std::string line = OneLine(text);
  std::lock_guard<std::mutex> lock(g_file_mutex);
  if (!g_file) return;
  std::fprintf(g_file, "%s %s %s\n", LocalTimeText(std::chrono::system_clock::now(), false).c_str(),
               level == LogLevel::Error ? "[error]" : "[info]", line.c_str());
  std::fflush(g_file);  // on disk before a crash can take it
}

void Log::Write(LogLevel level, std::string_view text) {
  std::string line = OneLine(text);
  std::string shape = ShapeOf(line);
  Repeats& r = CurrentRepeats();
  std::optional<LogLine> summary;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (level == r.level && shape == r.shape) {
      // For 250 lines alike, the first 100 pass, the 101st is the first held back, and the summary
      // reports 150. Held-back lines do not reach the file either.
      if (++r.lines > kRepeatsShown) {
        ++r.held_back;
        return;
      }
    } else {
      // Must come before the new shape and level are stored, since the summary carries the level
      // of the run that ends.
      summary = EndRun(r);
      r.shape = std::move(shape);
      r.level = level;
      r.lines = 1;
    }
  }
  if (summary) Emit(summary->level, summary->text);
  Emit(level, line);
}

void Log::SetSink(Sink sink) { CurrentSink() = std::move(sink); }
void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

std::filesystem::path Log::OpenFile(const std::filesystem::path& dir, int keep, std::string& error) {
  namespace fs = std::filesystem;
  // A run still open is summed up in the old file before the new one starts.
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
    // Only names with both the prefix and the suffix are candidates for removal; the size check
    // keeps the subtraction below from wrapping around.
    if (name.rfind(kLogPrefix, 0) == 0 && name.size() > std::strlen(kLogSuffix) &&
        name.compare(name.size() - std::strlen(kLogSuffix), std::string::npos, kLogSuffix) == 0)
      old.push_back(entry.path());
  }
  std::sort(old.begin(), old.end());
  // One place is left for the file about to be made: with keep 5 and 7 old files, the first 3 go
  // and 4 stay. A keep of 0 or less removes all the old ones. A failed removal does not stop the
  // start of the log.
  for (size_t i = 0; i + std::max(keep - 1, 0) < old.size(); ++i) fs::remove(old[i], ec);

  // Two runs in the same millisecond take the next free name.
  auto now = std::chrono::system_clock::now();
  for (int attempt = 0; attempt < 1000; ++attempt, now += std::chrono::milliseconds(1)) {
    fs::path file = dir / (kLogPrefix + LocalTimeText(now, true) + kLogSuffix);
    // O_EXCL makes creation fail when the name exists, so two processes cannot end up sharing a
    // file. O_CLOEXEC keeps the descriptor out of programs started by exec.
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
  // Must run before the lock is taken: the summary passes through ToFile, which locks the same
  // non-recursive mutex.
  EndRepeats();
  std::lock_guard<std::mutex> lock(g_file_mutex);
  if (!g_file) return;
  g_file_fd = -1;
  std::fclose(g_file);
  g_file = nullptr;
}

void Log::InstallFaultHandlers() {
  // OnTerminate puts SIGABRT back to its default before aborting, so an uncaught exception is not
  // reported a second time by the signal handler.
  std::set_terminate(OnTerminate);
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, OnFatalSignal);
}

LogCapture::LogCapture() {
  // Sends the summary of an earlier run to the previous output, so the capture starts with a fresh
  // count.
  Log::EndRepeats();
  Log::SetSink([this](const LogLine& line) { lines_.push_back(line); });
}
LogCapture::~LogCapture() {
  // The capturing sink is still set here, so the last summary lands in lines_; the sink must be
  // gone before lines_ is destroyed. Output then returns to stderr, not to a sink that was set
  // earlier.
  Log::EndRepeats();
  Log::SetSink(nullptr);
}

const std::vector<LogLine>& LogCapture::Lines() const {
  // Although the method is const, this can append a summary to lines_ through the sink. It also
  // ends the run, so the next line alike counts as the first again.
  Log::EndRepeats();
  return lines_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& l : Lines())
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& l : Lines())
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace zl
