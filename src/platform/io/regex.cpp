/*
 * Compiles a PCRE2 pattern once and keeps it for searches and literal replacements. A pattern that
 * fails to compile leaves `code_` null, so IsMatch then finds nothing and ReplaceAll returns its
 * text unchanged. One object at a time owns the compiled code: moves hand it over, and the
 * destructor frees it.
 */
#include "platform/io/regex.h"

#include <pcre2.h>

#include <utility>

#include "platform/core/log.h"

namespace zl {

struct Regex::Code {
  pcre2_code* code;
};

Regex::Regex(std::string_view pattern) : pattern_(pattern) {
  int error_number = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF,
                                   &error_number, &error_offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_number, message, sizeof message);
    error_ = "regular expression \"" + pattern_ + "\" at offset " + std::to_string(error_offset) + ": " +
             reinterpret_cast<const char*>(message);
    Log::Error(error_);
    return;
  }
  code_ = new Code{code};
}

Regex::~Regex() {
  if (code_) pcre2_code_free(code_->code);
  delete code_;
}

Regex::Regex(Regex&& o) noexcept
    : pattern_(std::move(o.pattern_)), error_(std::move(o.error_)), code_(std::exchange(o.code_, nullptr)) {}

// The swap leaves this object's former code with `o`, whose destructor frees it.
Regex& Regex::operator=(Regex&& o) noexcept {
  std::swap(pattern_, o.pattern_);
  std::swap(error_, o.error_);
  std::swap(code_, o.code_);
  return *this;
}

bool Regex::IsMatch(std::string_view text) const {
  if (!code_) return false;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_->code, nullptr);
  int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
  pcre2_match_data_free(md);
  // Errors are negative too, so text that is not valid UTF-8 counts as no match, without a log
  // entry.
  return rc >= 0;
}

std::string Regex::ReplaceAll(std::string_view text, std::string_view replacement) const {
  if (!code_) return std::string(text);
  const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  // A first guess that many matches can outgrow: replacing each "a" of "aaa" with 20 bytes gets 3
  // + 20 + 16 = 39 but needs 61 with the closing zero, so the second attempt runs with 61.
  std::string out(text.size() + replacement.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE out_len = out.size();
    int rc = pcre2_substitute(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, options, nullptr,
                              nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(out.data()), &out_len);
    if (rc >= 0) {
      // On success `out_len` leaves out the closing zero.
      out.resize(out_len);
      return out;
    }
    if (rc != PCRE2_ERROR_NOMEMORY) break;
    out.assign(out_len, '\0');  // out_len now holds the size needed
  }
  Log::Error("regular expression \"" + pattern_ + "\": replacement failed");
  return std::string(text);
}

}  // namespace zl
