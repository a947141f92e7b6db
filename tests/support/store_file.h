#pragma once
// A store file as another program sees it: its own connections to the file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;

namespace testing_support {

// The integer stored under `key` in the store file, or nothing.
std::optional<int64_t> StoredOnDisk(const std::filesystem::path& file, const std::string& key);

// Another program's open connection, to hold the file (BEGIN EXCLUSIVE) or shape it.
struct OtherProgram {
  sqlite3* db = nullptr;
  std::filesystem::path file;
  explicit OtherProgram(std::filesystem::path f);
  ~OtherProgram();
  bool Exec(const std::string& sql);
};

}  // namespace testing_support
