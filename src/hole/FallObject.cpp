/*
 * Registers the energy and sound fields under the names that scene data uses.
 */
#include "hole/FallObject.h"

#include "platform/scene/fields.h"

ZL_REGISTER(FallObject) {
  t.Field("energy", &FallObject::energy);
  t.Field("sound", &FallObject::sound);
}
