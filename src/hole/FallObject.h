#pragma once
// A falling object's own data, set on its template by the stage generator: the energy it
// gives when the hole swallows it and the sound effect of its fall. An object tagged
// "FallObject" without it only fills the hole's gauge, and stays.
#include <string>

#include "platform/core/component.h"

class FallObject : public zl::Component {
  ZL_COMPONENT(FallObject)
 public:
  float energy = 0;   // reported to the Hole stage's controller when swallowed
  std::string sound;  // the name of its effect in the game's effect table
};
