/*
 * Checks how ReadJson and ReadJsonInto turn JSON into a C++ struct. A struct names its members in
 * a JsonFields template, which passes each name and member to the visitor it is given; nested
 * structs, vectors and optionals are reached the same way. Some tests look at the filled value,
 * others compare the start of the error text, which holds the source name and then a field path or
 * a line and column. The value of a result is read only after ok() has been asserted.
 */
#include "platform/scene/json_reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The defaults are neither zero nor empty, so a test can tell a member that kept its default from
// one that was cleared.
struct Inner {
  int32_t n = 7;
  std::string s = "keep";
  template <class F>
  void JsonFields(F& f) {
    f("n", n);
    f("s", s);
  }
};

struct Outer {
  bool flag = false;
  float speed = 1.5f;
  std::vector<int32_t> numbers = {1, 2};
  std::optional<std::vector<Inner>> items;
  std::optional<Inner> single;
  Inner inner;
  int64_t big = 0;
  template <class F>
  void JsonFields(F& f) {
    f("flag", flag);
    f("speed", speed);
    f("numbers", numbers);
    f("items", items);
    f("single", single);
    f("inner", inner);
    f("big", big);
  }
};

TEST(JsonReader, FillsFieldsByNameAndKeepsDefaults) {
  // The key "unknown" matches no member and is passed over without an error. The second item is
  // {}, so it keeps Inner's own n = 7.
  auto r = zl::ReadJson<Outer>(R"({"flag": true, "items": [{"n": 3}, {}], "inner": {"s": "x"},
                                   "unknown": [1, 2, 3]})",
                               "test");
  ASSERT_TRUE(r.ok()) << r.error;
  const Outer& o = *r.value;
  EXPECT_TRUE(o.flag);
  EXPECT_FLOAT_EQ(o.speed, 1.5f);
  EXPECT_EQ(o.numbers, (std::vector<int32_t>{1, 2}));
  ASSERT_TRUE(o.items.has_value());
  ASSERT_EQ(o.items->size(), 2u);
  EXPECT_EQ((*o.items)[0].n, 3);
  EXPECT_EQ((*o.items)[0].s, "keep");
  EXPECT_EQ((*o.items)[1].n, 7);
  EXPECT_FALSE(o.single.has_value());
  EXPECT_EQ(o.inner.n, 7);
  EXPECT_EQ(o.inner.s, "x");
}

TEST(JsonReader, ArraysReplaceDefaultsAndNullEmptiesOptionals) {
  // An empty array replaces the default {1, 2} instead of adding nothing to it. 5000000000 needs
  // more than 32 bits, and the whole number 2 is accepted for a float.
  auto r = zl::ReadJson<Outer>(R"({"numbers": [], "items": null, "single": {"n": -4}, "speed": 2,
                                   "big": 5000000000})",
                               "test");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.value->numbers.empty());
  EXPECT_FALSE(r.value->items.has_value());
  ASSERT_TRUE(r.value->single.has_value());
  EXPECT_EQ(r.value->single->n, -4);
  EXPECT_FLOAT_EQ(r.value->speed, 2.0f);
  EXPECT_EQ(r.value->big, 5000000000);
}

TEST(JsonReader, WrongTypesNameTheFieldPath) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The path leads down to the faulty value, with array indexes counted from 0. 2147483648 and
  // -2147483649 lie one step past either end of int32_t. A null empties an optional but is an
  // error for a plain integer.
  const Case cases[] = {
      {R"({"flag": 1})", "test: flag: expected true or false, found the integer 1"},
      {R"({"speed": "fast"})", "test: speed: expected a number, found a text"},
      {R"({"numbers": [1, 2.5]})", "test: numbers[1]: expected an integer, found the number 2.5"},
      {R"({"numbers": {}})", "test: numbers: expected an array, found an object"},
      {R"({"items": [{}, {"s": 4}]})", "test: items[1].s: expected a text, found the integer 4"},
      {R"({"inner": [1]})", "test: inner: expected an object, found an array"},
      {R"({"inner": {"n": 2147483648}})", "test: inner.n: expected an integer in range"},
      {R"({"inner": {"n": -2147483649}})", "test: inner.n: expected an integer in range"},
      {R"({"inner": {"n": null}})", "test: inner.n: expected an integer, found null"},
      {R"([1])", "test: top level: expected an object, found an array"},
  };
  for (const Case& c : cases) {
    auto r = zl::ReadJson<Outer>(c.json, "test");
    EXPECT_FALSE(r.ok()) << c.json;
    // With position 0, rfind can match only at the very start, so this is a prefix test and the
    // message may go on after it.
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
  }
}

TEST(JsonReader, MalformedJsonIsReported) {
  // In order: no text, an object left open, a misspelt literal, a comma before the closing brace,
  // and a byte that UTF-8 never uses.
  for (const char* text : {"", "{", "{\"flag\": tru}", "{\"a\": 1,}", "\xff"}) {
    auto r = zl::ReadJson<Outer>(text, "file.json");
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error.rfind("file.json: malformed JSON", 0), 0u) << r.error;
  }
}

TEST(JsonReader, NumbersBeyondADoubleAndBadTextAreReportedWithTheirPlace) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Lines and columns count from 1. For an overflow they point to the start of the number: in the
  // first case 1e400 begins at the 11th character. For a syntax error they point to the character
  // that cannot stand there, such as the second comma in column 13.
  const Case cases[] = {
      {"{\"speed\": 1e400}", "file.json: malformed JSON at line 1, column 11: number overflow parsing '1e400'"},
      {"{\n  \"inner\": {\"n\": 1},\n  \"big\":\n    -1e999}",
       "file.json: malformed JSON at line 4, column 5: number overflow parsing '-1e999'"},
      {"{\"flag\": true,\n \"speed\": 2,,}", "file.json: malformed JSON at line 2, column 13: syntax error"},
      {"{\"inner\": {\"s\": \"\xff\"}}", "file.json: malformed JSON at line 1, column 18: syntax error"},
  };
  for (const Case& c : cases) {
    auto r = zl::ReadJson<Outer>(c.json, "file.json");
    EXPECT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
  }
}

TEST(JsonReader, FailedReadLeavesTheTargetUnchanged) {
  Outer o;
  // 99 differs from both the default 7 and the 1 in the JSON, so a partial write and a reset would
  // both show.
  o.inner.n = 99;
  // Takes JSON that is already parsed and returns the error text, empty on success. The value for
  // inner is good and the one for flag is not, and the bad one must keep both out of the target.
  std::string error = zl::ReadJsonInto(nlohmann::json::parse(R"({"inner": {"n": 1}, "flag": 3})"), o, "x");
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(o.inner.n, 99);
  EXPECT_FALSE(o.flag);
}

}  // namespace
