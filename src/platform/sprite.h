#pragma once
// A sprite: an image that UI widgets draw, named by its image asset path.
#include <memory>
#include <string>

namespace zl {

struct Sprite {
  std::string name;  // image asset path
};
using SpriteRef = std::shared_ptr<const Sprite>;

}  // namespace zl
