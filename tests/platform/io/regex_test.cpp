#include "platform/io/regex.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace {

TEST(Regex, MatchUsesDefaultLineSemantics) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"^a.c$", "abc", true},      {"^a.c$", "a\nc", false},  // the dot stops at a line feed
      {"^abc$", "abc\n", true},                               // the dollar matches before a final line feed
      {"^abc$", "abc\n\n", false},                            // but not before an earlier one
      {"^[^\\-]+$", "a\nb", true},                            // a negated class takes line feeds
      {"ABC", "abc", false},                                  // no case folding
      {"^.$", "箱", true},                                    // one character, not one byte
      {"b", "abc", true},                                     // anywhere in the text
  };
  for (const Case& c : cases) {
    zl::Regex re(c.pattern);
    ASSERT_TRUE(re.IsValid()) << re.Error();
    EXPECT_EQ(re.IsMatch(c.text), c.match) << c.pattern << " on " << testing::PrintToString(c.text);
  }
}

TEST(Regex, ReplaceAllReplacesEveryMatchLiterally) {
  EXPECT_EQ(zl::Regex("o").ReplaceAll("foo boo", "0"), "f00 b00");
  EXPECT_EQ(zl::Regex("x").ReplaceAll("abc", "-"), "abc");
  EXPECT_EQ(zl::Regex("b").ReplaceAll("abc", "$1\\"), "a$1\\c");
  EXPECT_EQ(zl::Regex("-.+$").ReplaceAll("stage-1-2", ""), "stage");
  // Output longer than the input.
  EXPECT_EQ(zl::Regex("a").ReplaceAll("aaaa", "xyzxyz"), "xyzxyzxyzxyzxyzxyzxyzxyz");
  EXPECT_EQ(zl::Regex("^").ReplaceAll("", "start"), "start");
}

TEST(Regex, BadPatternIsReportedAndNeverMatches) {
  zl::LogCapture log;
  zl::Regex re("a(b");
  EXPECT_FALSE(re.IsValid());
  EXPECT_NE(re.Error().find("a(b"), std::string::npos);
  EXPECT_TRUE(log.Contains("a(b"));
  EXPECT_FALSE(re.IsMatch("ab"));
  EXPECT_EQ(re.ReplaceAll("ab", "x"), "ab");
}

TEST(Regex, InvalidUtf8TextDoesNotMatch) {
  zl::LogCapture log;
  zl::Regex re(".");
  EXPECT_FALSE(re.IsMatch("\xff\xfe"));
  EXPECT_EQ(re.ReplaceAll("\xff", "x"), "\xff");
}

TEST(Regex, MovedRegexKeepsWorking) {
  zl::Regex a("b+");
  zl::Regex b(std::move(a));
  EXPECT_TRUE(b.IsMatch("abbc"));
  zl::Regex c("z");
  c = std::move(b);
  EXPECT_EQ(c.ReplaceAll("abbc", "_"), "a_c");
}

}  // namespace
