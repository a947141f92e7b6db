#pragma once
// A sprite: an image that UI widgets draw, named by its image asset path or by one of the
// built-in shapes the renderer draws itself ("circle", "ring", "rounded").
#include <memory>
#include <string>

#include "platform/scene/fields.h"

namespace zl {

struct Sprite {
  std::string name;  // image asset path
  // The sprite's size and the width of its unstretched border, in texels (0: none). A sliced
  // image keeps the border at its size and stretches only the middle.
  int size = 0;
  int border = 0;
};
using SpriteRef = std::shared_ptr<const Sprite>;

// The built-in "rounded" sprite: a white square with round corners for panels and buttons
// (drawn sliced, the corners keep their radius on any rectangle).
constexpr int kRoundedSpriteSize = 128;
constexpr int kRoundedSpriteRadius = 40;

// A sprite by name, with the border of the built-in shapes.
inline SpriteRef MakeSprite(const std::string& name) {
  if (name == "rounded") return std::make_shared<const Sprite>(Sprite{name, kRoundedSpriteSize, kRoundedSpriteRadius});
  return std::make_shared<const Sprite>(Sprite{name});
}

// Scene data names a sprite by its image asset path; null for none.
template <>
struct FieldCodec<SpriteRef> {
  static void Read(const Json& j, SpriteRef& v, const LoadContext& ctx) {
    std::optional<std::string> path = ReadJsonOptionalString(j, ctx, "an image asset path");
    v = path ? MakeSprite(*path) : nullptr;
  }
  static void Copy(const SpriteRef& s, SpriteRef& d, const CloneContext&) { d = s; }
};

}  // namespace zl
