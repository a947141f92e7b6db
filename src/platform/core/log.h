#pragma once
// The engine's log: information and error lines, to stderr by default. Tests capture it.
//
// A program can also keep a log file (OpenFile): every line, with the local time to the
// millisecond, goes into a new file per run in a folder that keeps the last few runs, so a
// player can send in what happened. Fault handlers (InstallFaultHandlers) write an uncaught
// exception or a crash signal into that file before the program ends.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);
  // When set, lines go to the sink instead of stderr.
  using Sink = std::function<void(const LogLine&)>;
  static void SetSink(Sink sink);
  // Silences information lines on stderr (a headless run prints only its summary).
  static void SetQuiet(bool quiet);

  // Starts a new log file "zestlow-YYYY-MM-DD_hh-mm-ss-mmm.log" in `dir` (made when missing)
  // and removes the oldest such files so that `keep` remain. Every later line goes there too,
  // whatever the sink or quiet setting. Returns the file, or an empty path with `error` set.
  static std::filesystem::path OpenFile(const std::filesystem::path& dir, int keep, std::string& error);
  static void CloseFile();
  // A line for the log file alone (where a run starts and ends), not for stderr or the sink.
  static void ToFile(LogLevel level, std::string_view text);
  // An uncaught exception or a crash signal (segmentation fault, abort, ...) is written to the
  // log file and stderr before the program ends as it would have without the handlers.
  static void InstallFaultHandlers();
};

// Collects every log line while it lives; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& Lines() const { return lines_; }
  std::vector<std::string> Texts(LogLevel level) const;
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
};

}  // namespace zl
