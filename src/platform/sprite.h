#pragma once
// A sprite: an image that UI widgets draw, named by its image asset path.
#include <memory>
#include <string>

#include "platform/types.h"

namespace zl {

struct Sprite {
  std::string name;  // image asset path
};
using SpriteRef = std::shared_ptr<const Sprite>;

// Scene data names a sprite by its image asset path; null for none.
template <>
struct FieldCodec<SpriteRef> {
  static void Read(const Json& j, SpriteRef& v, const LoadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) ctx.Fail(std::string("expected an image asset path, got ") + JsonTypeName(j));
    v = std::make_shared<const Sprite>(Sprite{j.get<std::string>()});
  }
  static void Copy(const SpriteRef& s, SpriteRef& d, const CloneContext&) { d = s; }
};

}  // namespace zl
