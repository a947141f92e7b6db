#include "support/test_stepper.h"

#include "platform/types.h"

ZL_REGISTER(TestStepper) {}
