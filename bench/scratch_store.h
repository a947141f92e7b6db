#pragma once
// A store of its own for the game while a benchmark runs, removed afterwards.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/io/store.h"

struct ScratchStore {
  std::filesystem::path dir;
  std::unique_ptr<zl::Store> store;
  // `in_memory`: where the machine has /dev/shm, so that durable writes do not time the disk.
  explicit ScratchStore(const std::string& name, bool in_memory = false) {
    bool shm = in_memory && std::filesystem::is_directory("/dev/shm");
    dir = (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    store = std::make_unique<zl::Store>(dir);
    zl::Store::SetCurrent(store.get());
  }
  ~ScratchStore() {
    zl::Store::SetCurrent(nullptr);
    store.reset();
    std::filesystem::remove_all(dir);
  }
};
