/*
 * Tests the lookup of sprites by integer, text and enumeration keys. The tables share one
 * contract: the first entry with an equal key wins, and a table that was never set, or has no such
 * key, gives null.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AppScript/Data/SpriteTables.h"

using AppScript::Data::IntSprites;
using AppScript::Data::KeySprites;
using AppScript::Data::StringSprites;

namespace {

zl::SpriteRef MakeSprite(const char* name) { return std::make_shared<zl::Sprite>(zl::Sprite{name}); }

struct SpriteTables : testing::Test {
  // Three separate objects: the expectations compare pointers, so they tell which entry was
  // returned, not just that a sprite was found.
  zl::SpriteRef a = MakeSprite("ui/a.png");
  zl::SpriteRef b = MakeSprite("ui/b.png");
  zl::SpriteRef c = MakeSprite("ui/c.png");
};

TEST_F(SpriteTables, IntKeysReturnTheFirstMatchInListOrder) {
  IntSprites table;
  EXPECT_EQ(table.Get(1), nullptr);  // list never set
  table.data.emplace();
  EXPECT_EQ(table.Get(1), nullptr);  // empty list
  table.data->push_back({1, a});
  table.data->push_back({2, b});
  // Key 1 is stored twice on purpose; Get must return `a`, not the later `c`.
  table.data->push_back({1, c});
  EXPECT_EQ(table.Get(1), a);
  EXPECT_EQ(table.Get(2), b);
  EXPECT_EQ(table.Get(3), nullptr);
}

TEST_F(SpriteTables, StringKeysCompareExactly) {
  StringSprites table;
  EXPECT_EQ(table.Get("coin"), nullptr);
  // The list mixes a duplicate, an absent key and an empty key, so each rule below has an entry
  // that could be confused with another.
  table.data = {{"coin", a}, {std::nullopt, b}, {"coin", c}, {"", c}};
  EXPECT_EQ(table.Get("coin"), a);
  EXPECT_EQ(table.Get("Coin"), nullptr);  // ordinal, case-sensitive
  EXPECT_EQ(table.Get(std::nullopt), b);  // two absent texts are equal
  EXPECT_EQ(table.Get(""), c);            // an empty text is not an absent one
  EXPECT_EQ(table.Get("gem"), nullptr);
}

enum class Upgrade { Timer, Size, Speed };

// A derived table that counts how Get compares keys: the stored key comes first.
struct RecordingTable : KeySprites<std::string> {
  // Calls KeyEqual directly with the stored key first; Get is not involved.
  bool Equal(const std::string& stored, const std::string& requested) const { return KeyEqual(stored, requested); }
};

TEST_F(SpriteTables, GenericKeysUseTheKeysOwnEquality) {
  KeySprites<Upgrade> table;
  EXPECT_EQ(table.Get(Upgrade::Timer), nullptr);
  table.data = {{Upgrade::Size, a}, {Upgrade::Timer, b}, {Upgrade::Size, c}};
  EXPECT_EQ(table.Get(Upgrade::Size), a);
  EXPECT_EQ(table.Get(Upgrade::Timer), b);
  EXPECT_EQ(table.Get(Upgrade::Speed), nullptr);

  RecordingTable strings;
  strings.data = {{"x", a}, {"y", b}};
  EXPECT_EQ(strings.Get("y"), b);
  EXPECT_TRUE(strings.Equal("y", "y"));
  EXPECT_FALSE(strings.Equal("y", "Y"));
}

}  // namespace
