/*
 * Creates and removes the temporary folder of a test.
 */
#include "support/world.h"

#include <cstdlib>

namespace testing_support {

TempDir::TempDir() {
  // A writable array, because mkdtemp puts the final name into it.
  char tmpl[] = "/tmp/zestlow-test-XXXXXX";
  path = mkdtemp(tmpl);
}

TempDir::~TempDir() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace testing_support
