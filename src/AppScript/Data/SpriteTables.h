#pragma once
// Data assets that map a key to a sprite (a UI image). A screen holds such a table and asks
// it for the sprite of a key; a key that is not in the table gives no sprite and the screen
// decides what to show.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/sprite.h"

namespace AppScript::Data {

namespace detail {
// The sprite of the first entry, in list order, whose key matches; none when the list is
// absent, empty or has no such key.
template <class Entry, class Matches>
zl::SpriteRef FirstSprite(const std::optional<std::vector<Entry>>& data, Matches matches) {
  if (!data) return nullptr;
  for (const Entry& entry : *data) {
    if (matches(entry.key)) return entry.sprite;
  }
  return nullptr;
}
}  // namespace detail

class IntSprites {
 public:
  struct IntSpriteData {
    int32_t key = 0;
    zl::SpriteRef sprite;
  };
  std::optional<std::vector<IntSpriteData>> data;  // absent until the asset data sets it

  zl::SpriteRef Get(int32_t key) const {
    return detail::FirstSprite(data, [key](int32_t k) { return k == key; });
  }
};

class StringSprites {
 public:
  // A key may be absent; two absent keys are equal, an absent key equals no text.
  struct StringSpriteData {
    std::optional<std::string> key;
    zl::SpriteRef sprite;
  };
  std::optional<std::vector<StringSpriteData>> data;

  zl::SpriteRef Get(const std::optional<std::string>& key) const {
    return detail::FirstSprite(data, [&key](const std::optional<std::string>& k) { return k == key; });
  }
};

// Every entry's key must be set; keys compare by the stored key's own equality.
template <class T>
class KeySprites {
 public:
  struct SpritesData {
    T key{};
    zl::SpriteRef sprite;
  };
  std::optional<std::vector<SpritesData>> data;

  zl::SpriteRef Get(const T& key) const {
    return detail::FirstSprite(data, [this, &key](const T& k) { return KeyEqual(k, key); });
  }

 protected:
  // The stored key first, the requested key second.
  bool KeyEqual(const T& a, const T& b) const { return a == b; }
};

}  // namespace AppScript::Data
