#pragma once
// The mower blades' trigger volume: every tuft of grass it touches is cut and earns a coin;
// every fifth also shows the coin pop-up and saves the coins.
#include <cstdint>

#include "platform/core/callback.h"
#include "platform/core/component.h"

class EdgeCollision : public zl::Component {
  ZL_COMPONENT(EdgeCollision)
 public:
  void SetCallBack(zl::Callback<bool> callback) { callback_ = std::move(callback); }
  void OnTriggerEnter(zl::Collider* other) override;
  int32_t GetCount() const { return count; }

 private:
  zl::Callback<bool> callback_ = zl::kDoNothing;
  int32_t count = 0;
};
