#pragma once
// Stage commands travel from the developer menu and the part roots up to App: a command
// text and a 32-bit integer, and from the developer menu also a text (which may be absent).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/callback.h"

using StageCommandCallback = zl::Callback<const std::string&, int32_t>;
using DevTopCallback = zl::Callback<const std::string&, int32_t, const std::optional<std::string>&>;
using ModeCallback = zl::Callback<const std::string&>;
