#pragma once
// The hole's trigger volume: opens the floor pieces it overlaps, and swallows falling objects,
// scoring them as energy by name and as gauge points.
#include "platform/core/callback.h"
#include "platform/core/component.h"

class HoleCollision : public zl::Component {
  ZL_COMPONENT(HoleCollision)
 public:
  void SetCallBack_Gauge(zl::Callback<float> fnc) { callback_addgauge = std::move(fnc); }
  void SetCallBack_Energy(zl::Callback<float> fnc) { callback_addenergy = std::move(fnc); }
  void SetEvoPoint(float num) { evo_Point_ = num; }
  float evo_Point() const { return evo_Point_; }

  void OnTriggerEnter(zl::Collider* other) override;
  void OnTriggerLeave(zl::Collider* other) override;

  // Energy of a swallowed object by its node name; 0 for a name that scores none.
  static float EnergyOf(const std::string& name);

 private:
  zl::Callback<float> callback_addgauge;
  zl::Callback<float> callback_addenergy;
  float evo_Point_ = 0;
};
