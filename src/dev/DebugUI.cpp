#include "dev/DebugUI.h"

#include "platform/types.h"

ZL_REGISTER(DebugUI) {}
