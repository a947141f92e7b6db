#include "support/test_stepper.h"

#include "platform/core/registry.h"

ZL_REGISTER(TestStepper) {}
