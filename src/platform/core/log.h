#pragma once
// The engine's log: information and error lines, to stderr by default. Tests capture it.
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
