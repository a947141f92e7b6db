/*
 * Hands out the installed PublisherSdk, which is not owned here, or else one shared local object.
 */
#include "platform/io/publisher_sdk.h"

namespace zl {
namespace {
PublisherSdk* g_installed = nullptr;
}

PublisherSdk& PublisherSdk::GetInstance() {
  static LocalPublisherSdk local;
  return g_installed ? *g_installed : local;
}

void PublisherSdk::Install(PublisherSdk* sdk) { g_installed = sdk; }

// The listener runs inside this call, so it must be registered before.
void LocalPublisherSdk::Initialize(const void*) {
  initialized_ = true;
  if (listener_) listener_();
}

}  // namespace zl
