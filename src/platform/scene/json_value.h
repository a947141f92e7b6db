#pragma once
// A JSON value seen through a few functions, so that code which reads values (component
// fields, records) needs only the JSON library's forward header; the scene room implements
// them. Each accessor expects a value of its kind (check the kind first).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace zl {

using Json = nlohmann::json;

bool JsonIsNull(const Json& j);
bool JsonIsBool(const Json& j);
bool JsonIsInteger(const Json& j);  // signed or unsigned
bool JsonIsUnsigned(const Json& j);
bool JsonIsNumber(const Json& j);  // an integer or not
bool JsonIsString(const Json& j);
bool JsonIsArray(const Json& j);
bool JsonIsObject(const Json& j);

bool JsonBool(const Json& j);
int64_t JsonInt(const Json& j);
uint64_t JsonUnsigned(const Json& j);
double JsonNumber(const Json& j);
const std::string& JsonString(const Json& j);
size_t JsonSize(const Json& j);                               // of an array or object
const Json& JsonElement(const Json& j, size_t index);         // of an array
const Json* JsonMember(const Json& j, std::string_view key);  // of an object; null when absent
void JsonForEachMember(const Json& j, const std::function<void(const std::string& key, const Json& value)>& member);

// An owned JSON value, for code that holds one without the library's full header.
class JsonDocument {
 public:
  JsonDocument();
  ~JsonDocument();
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  Json& root() { return *root_; }
  const Json& root() const { return *root_; }

 private:
  std::unique_ptr<Json> root_;
};

}  // namespace zl
