#pragma once
// What the two game screens share: showing or hiding one of their nodes by path.
#include <string>

#include "platform/core/log.h"
#include "platform/core/node.h"

namespace screen_nodes {

// A missing node is an error of the scene data: reported, never a crash.
inline void SetActiveAt(zl::Node* screen, const char* path, bool active) {
  if (zl::Node* n = screen->Find(path)) {
    n->SetActive(active);
    return;
  }
  zl::Log::Error(screen->Path() + " has no node \"" + path + "\"");
}

inline zl::Node* FindOrReport(zl::Node* screen, const char* path) {
  zl::Node* n = screen->Find(path);
  if (!n) zl::Log::Error(screen->Path() + " has no node \"" + path + "\"");
  return n;
}

}  // namespace screen_nodes
