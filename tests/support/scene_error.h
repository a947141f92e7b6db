#pragma once
// The one-line message with which loading scene text fails; a test failure when it loads.
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/loader.h"

namespace testing_support {

inline std::string SceneLoadError(const std::string& text, const std::string& file) {
  try {
    zl::LoadSceneText(text, file);
  } catch (const zl::SceneDataError& e) {
    return e.what();
  }
  ADD_FAILURE() << file << " loaded, but it should have stopped with an error";
  return {};
}

}  // namespace testing_support
