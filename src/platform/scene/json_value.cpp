/*
 * Forwards each accessor to nlohmann::json, so that callers can work with the forward header
 * alone. The accessors add no check of kind or bounds of their own; callers are to test with the
 * JsonIs functions first.
 */
#include "platform/scene/json_value.h"

#include <nlohmann/json.hpp>

namespace zl {

bool JsonIsNull(const Json& j) { return j.is_null(); }
bool JsonIsBool(const Json& j) { return j.is_boolean(); }
bool JsonIsInteger(const Json& j) { return j.is_number_integer(); }
bool JsonIsUnsigned(const Json& j) { return j.is_number_unsigned(); }
bool JsonIsNumber(const Json& j) { return j.is_number(); }
bool JsonIsString(const Json& j) { return j.is_string(); }
bool JsonIsArray(const Json& j) { return j.is_array(); }
bool JsonIsObject(const Json& j) { return j.is_object(); }

bool JsonBool(const Json& j) { return j.get<bool>(); }
int64_t JsonInt(const Json& j) { return j.get<int64_t>(); }
uint64_t JsonUnsigned(const Json& j) { return j.get<uint64_t>(); }
double JsonNumber(const Json& j) { return j.get<double>(); }
const std::string& JsonString(const Json& j) { return j.get_ref<const std::string&>(); }
size_t JsonSize(const Json& j) { return j.size(); }
const Json& JsonElement(const Json& j, size_t index) { return j[index]; }

const Json* JsonMember(const Json& j, std::string_view key) {
  // find returns end() for a value that is not an object, so that case gives null as well.
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

void JsonForEachMember(const Json& j, const std::function<void(const std::string& key, const Json& value)>& member) {
  for (auto it = j.begin(); it != j.end(); ++it) member(it.key(), it.value());
}

JsonDocument::JsonDocument() : root_(std::make_unique<Json>()) {}
// Defined here, where Json is a complete type; the unique_ptr cannot delete a type that is only
// declared.
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

}  // namespace zl
