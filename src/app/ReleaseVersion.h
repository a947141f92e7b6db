#pragma once
// Release constants of the shipped game. Nothing in the game reads them at run time but the
// log's first line; the store listings and build scripts do. The version is the project's
// (CMakeLists.txt).
#include <cstdint>

#include "app/ProjectVersion.h"

class ReleaseVersion {
 public:
  static constexpr const char* VERSION_CHECK = kProjectVersion;
  static constexpr const char* VERSION = kProjectVersion;
  static constexpr int32_t BUNDLE_VERSION_CODE = 1;
  static constexpr int32_t IOS_BUILD_NUMBER = 1;
  static constexpr const char* BUNDLE_ID_ANDROID = "com.zestlow.game";
  static constexpr const char* APP_NAME_ANDROID = "Zestlow";
  static constexpr const char* BUNDLE_ID_IOS = "com.zestlow.game";
  static constexpr const char* APP_NAME_IOS = "Zestlow";
};
