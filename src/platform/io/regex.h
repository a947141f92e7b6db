#pragma once
// Regular expressions on UTF-8 text, backed by PCRE2 with its default options: no case
// folding, "." matches anything but a line feed, "$" matches at the end or before a final
// line feed, and a negated class also matches a line feed.
#include <memory>
#include <string>
#include <string_view>

namespace zl {

class Regex {
 public:
  // A pattern that does not compile leaves the regex invalid; Error() says why.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  bool IsValid() const { return code_ != nullptr; }
  const std::string& Error() const { return error_; }
  const std::string& Pattern() const { return pattern_; }

  // True when the pattern matches somewhere in the text.
  bool IsMatch(std::string_view text) const;
  // The text with every match replaced by `replacement` (taken literally).
  std::string ReplaceAll(std::string_view text, std::string_view replacement) const;

 private:
  struct Code;
  std::string pattern_;
  std::string error_;
  Code* code_ = nullptr;
};

}  // namespace zl
