#pragma once
// The hole's trigger volume: opens the floor pieces it overlaps, and swallows falling objects,
// scoring them as energy (and sounding their fall) by their own data (FallObject) and as gauge
// points.
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class HoleCollision : public zl::Component {
  ZL_COMPONENT(HoleCollision)
 public:
  void SetCallBack_Gauge(zl::Callback<float> fnc) { callback_addgauge = std::move(fnc); }
  void SetCallBack_Energy(zl::Callback<float> fnc) { callback_addenergy = std::move(fnc); }
  void SetEvoPoint(float num) { evo_Point_ = num; }
  float evo_Point() const { return evo_Point_; }

  void OnPhysicsStep() override;
  void OnTriggerEnter(zl::Collider* other) override;
  void OnTriggerLeave(zl::Collider* other) override;

  // A coarse floor piece the hole left takes its tiles out of the world; at most this many
  // tiles go in one physics step. When the hole jumps back at the end of a part it leaves
  // dozens of pieces at once, and the rest of them close over the next steps. Their coarse
  // box is solid again at once and lies where the tiles do, so nothing falls meanwhile.
  static constexpr int kTilesClosedPerStep = 125;

  // The rectangle in world x and z that the floor pieces among `floor`'s children cover;
  // false when it has none.
  static bool FloorExtent(const zl::Node& floor, zl::Vec2& min, zl::Vec2& max);

 private:
  zl::Callback<float> callback_addgauge;
  zl::Callback<float> callback_addenergy;
  float evo_Point_ = 0;
  std::vector<zl::Ref<zl::Node>> closing_;  // pieces left whose tiles wait to close, oldest first
  int tiles_closed_ = 0;                    // in this physics step

  bool IsClosing(const zl::Node* piece) const;
  bool HasRoomFor(const zl::Node* piece) const;
  void Close(zl::Node* piece);
};
