#pragma once
// Keeps the player's progress moving to disk and says so when it cannot: once a frame it
// retries the store's pending writes, and while the store reports a problem (its file held
// by another program, a full disk, a read-only folder or file, a file it cannot read) a banner
// at the top of the screen says why.
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace zl {
class Node;
}  // namespace zl

class StoreNotice : public zl::Component {
  ZL_COMPONENT(StoreNotice)
 public:
  // Adds the notice's own canvas, above every other, as a root of the running scene (kept
  // across scene loads).
  static StoreNotice* Add();
  void OnUpdate() override;
  // What the banner says while it shows; empty while it is hidden.
  std::string Shown() const;

 private:
  zl::Ref<zl::Node> banner_;
};
