#pragma once
// Release constants of the shipped game. Nothing in the game reads them at run time;
// the store listings and build scripts do.
#include <cstdint>

class ReleaseVersion {
 public:
  static constexpr const char* VERSION_CHECK = "1.0.0";
  static constexpr const char* VERSION = "1.0.0";
  static constexpr int32_t BUNDLE_VERSION_CODE = 1;
  static constexpr int32_t IOS_BUILD_NUMBER = 1;
  static constexpr const char* BUNDLE_ID_ANDROID = "com.zestlow.game";
  static constexpr const char* APP_NAME_ANDROID = "Zestlow";
  static constexpr const char* BUNDLE_ID_IOS = "com.zestlow.game";
  static constexpr const char* APP_NAME_IOS = "Zestlow";
};
