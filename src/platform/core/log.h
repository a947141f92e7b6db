#pragma once
// The engine's log: information and error lines, to stderr by default. Tests capture it.
//
// A program can also keep a log file (OpenFile): every line, with the local time to the
// millisecond, goes into a new file per run in a folder that keeps the last few runs, so a
// player can send in what happened. Fault handlers (InstallFaultHandlers) write an uncaught
// exception or a crash signal into that file before the program ends.
//
// Every line stays one line: control characters in it are escaped ("\n", "\x00"). A run of
// lines alike (the same text but for numbers and quoted parts: one per cell of a damaged
// sheet) shows its first kRepeatsShown; the rest are counted and summed up in one line,
// "... and N more like it", before the next other line (or when the file closes).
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
  static constexpr size_t kRepeatsShown = 100;
  // Outside input as an error line quotes it: in double quotes, control characters escaped,
  // cut after `max_chars` with its whole length ("abc..." (52428800 bytes)).
  static constexpr size_t kQuotedChars = 80;
  static std::string Quote(std::string_view input, size_t max_chars = kQuotedChars);
  // `text` with its control characters escaped.
  static std::string OneLine(std::string_view text);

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
  // Sums up a run of lines alike that is still open, then closes the file.
  static void CloseFile();
  // Sums up a run of lines alike that is still open.
  static void EndRepeats();
  // A line for the log file alone (where a run starts and ends), not for stderr or the sink.
  static void ToFile(LogLevel level, std::string_view text);
  // An uncaught exception or a crash signal (segmentation fault, abort, ...) is written to the
  // log file and stderr before the program ends as it would have without the handlers.
  static void InstallFaultHandlers();
};

// Collects every log line while it lives (a run of lines alike is summed up when they are
// read); for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& Lines() const;
  std::vector<std::string> Texts(LogLevel level) const;
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
};

}  // namespace zl
