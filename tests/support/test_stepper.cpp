/*
 * Registers the component type with an empty body; step is assigned in code.
 */
#include "support/test_stepper.h"

#include "platform/scene/fields.h"

ZL_REGISTER(TestStepper) {}
