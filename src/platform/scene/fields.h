#pragma once
// Reading component fields from scene data. FieldCodec<T> reads one value of a field type and
// copies it into a template's copy; specialise it for a new field type (an asset kind, a
// record) next to that type. Records of plain fields describe themselves with
// `static void DescribeFields(zl::RecordBuilder<Record>&)`.
//
// Readers see a JSON value through the few functions below, so that only the scene room's
// own sources include the JSON library.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/scene/json_value.h"

namespace zl {

// Bad scene data; the message names the file, the node path and the field.
class SceneDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The nodes one scene file may make, with what its templates bring (counted as they are read
// and copied); more is refused like any other error.
struct NodeBudget {
  int64_t left;
};

// Node paths in messages are cut after this many characters.
inline constexpr size_t kQuotedPathChars = 200;

// Where a value is being read from, for messages and for resolving node paths.
struct LoadContext {
  std::string file;
  std::string node_path;
  std::string component;
  std::string field;
  Node* node = nullptr;                                    // the node that carries the component
  Node* file_root = nullptr;                               // "/" paths of a template start here
  bool scene_file = false;                                 // "/" paths of a scene start at the scene's roots
  const std::vector<Node*>* scene_roots = nullptr;         // roots of the scene being loaded
  std::vector<std::function<void()>>* deferred = nullptr;  // run once every node exists
  int depth = 0;                 // levels above the root of a template read here, counting the files being read
  NodeBudget* budget = nullptr;  // of the scene file being read

  [[noreturn]] void Fail(std::string_view what) const;
  std::string Where() const;
  // Resolves a reference path: "A/B" below the component's node, "." the node itself,
  // ".." its parent, "/Root/A" from the scene's roots (from the template's root in a template).
  Node* ResolvePath(std::string_view path) const;
  void Defer(std::function<void()> fn) const { deferred->push_back(std::move(fn)); }
};

const char* JsonTypeName(const Json& j);

// ---- Reading JSON values (json_value.h has the plain accessors) ----
// Each Read* fails through `ctx` with "expected <what>, got <kind>" on a value of another kind.

int64_t ReadJsonInteger(const Json& j, const LoadContext& ctx);
// An integer within [min, max]; one outside fails naming the range.
int64_t ReadJsonInteger(const Json& j, const LoadContext& ctx, int64_t min, int64_t max);
// A finite number; a float field (`max` FLT_MAX) takes only numbers within a float's range.
double ReadJsonNumber(const Json& j, const LoadContext& ctx, double max = std::numeric_limits<double>::max());
std::string ReadJsonString(const Json& j, const LoadContext& ctx, const char* what = "a string");
// Null reads as nothing.
std::optional<std::string> ReadJsonOptionalString(const Json& j, const LoadContext& ctx, const char* what);
// The length of an array; its elements by index.
size_t ReadJsonArray(const Json& j, const LoadContext& ctx, const char* what = "an array");
// Every member of an object, in order.
void ReadJsonMembers(const Json& j, const LoadContext& ctx,
                     const std::function<void(const std::string& key, const Json& value)>& member,
                     const char* what = "an object");

// ---- Records of plain fields (JSON objects read by field name) ----

template <class R>
class RecordBuilder {
 public:
  struct Entry {
    std::string name;
    std::function<void(R&, const Json&, const LoadContext&)> read;
  };
  template <class T>
  RecordBuilder& Field(const char* name, T R::*member) {
    entries_.push_back(
        Entry{name, [member](R& r, const Json& j, const LoadContext& ctx) { FieldCodec<T>::Read(j, r.*member, ctx); }});
    return *this;
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

template <class R>
concept DescribedRecord = requires(RecordBuilder<R>& b) {
  R::DescribeFields(b);
};

// ---- Codecs of the basic field types ----

template <>
struct FieldCodec<bool> {
  static void Read(const Json& j, bool& v, const LoadContext& ctx);
  static void Copy(const bool& s, bool& d, const CloneContext&) { d = s; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const Json& j, T& v, const LoadContext& ctx) {
    // Within the field's own range (an unsigned one of 64 bits up to what a signed one holds).
    constexpr int64_t kMax = std::numeric_limits<T>::max() > static_cast<uint64_t>(INT64_MAX)
                                 ? INT64_MAX
                                 : static_cast<int64_t>(std::numeric_limits<T>::max());
    v = static_cast<T>(ReadJsonInteger(j, ctx, static_cast<int64_t>(std::numeric_limits<T>::min()), kMax));
  }
  static void Copy(const T& s, T& d, const CloneContext&) { d = s; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Read(const Json& j, T& v, const LoadContext& ctx) { v = static_cast<T>(ReadJsonInteger(j, ctx)); }
  static void Copy(const T& s, T& d, const CloneContext&) { d = s; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const Json& j, T& v, const LoadContext& ctx) {
    v = static_cast<T>(ReadJsonNumber(j, ctx, std::numeric_limits<T>::max()));
  }
  static void Copy(const T& s, T& d, const CloneContext&) { d = s; }
};
template <>
struct FieldCodec<std::string> {
  static void Read(const Json& j, std::string& v, const LoadContext& ctx);
  static void Copy(const std::string& s, std::string& d, const CloneContext&) { d = s; }
};
template <>
struct FieldCodec<Vec2> {
  static void Read(const Json& j, Vec2& v, const LoadContext& ctx);
  static void Copy(const Vec2& s, Vec2& d, const CloneContext&) { d = s; }
};
template <>
struct FieldCodec<Vec3> {
  static void Read(const Json& j, Vec3& v, const LoadContext& ctx);
  static void Copy(const Vec3& s, Vec3& d, const CloneContext&) { d = s; }
};
template <>
struct FieldCodec<Quat> {  // written as Euler angles in degrees
  static void Read(const Json& j, Quat& v, const LoadContext& ctx);
  static void Copy(const Quat& s, Quat& d, const CloneContext&) { d = s; }
};
template <>
struct FieldCodec<Color> {  // [r, g, b(, a)] in 0..1, or "#RRGGBB" / "#RRGGBBAA"
  static void Read(const Json& j, Color& v, const LoadContext& ctx);
  static void Copy(const Color& s, Color& d, const CloneContext&) { d = s; }
};
template <>
struct FieldCodec<Rect> {  // [x, y, width, height]
  static void Read(const Json& j, Rect& v, const LoadContext& ctx);
  static void Copy(const Rect& s, Rect& d, const CloneContext&) { d = s; }
};

// A reference to a node, or to a component on a node, written as a node path.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Read(const Json& j, Ref<T>& v, const LoadContext& ctx) {
    std::optional<std::string> read = ReadJsonOptionalString(j, ctx, "a node path");
    if (!read) {
      v = nullptr;
      return;
    }
    std::string path = *read;
    ctx.Defer([&v, path, where = ctx] {
      Node* target = where.ResolvePath(path);
      if (!target) where.Fail("reference to a missing node " + Log::Quote(path, kQuotedPathChars));
      if constexpr (std::is_same_v<T, Node>) {
        v = target;
      } else {
        T* c = target->GetComponent<T>();
        if (!c) where.Fail("node " + Log::Quote(path, kQuotedPathChars) + " has no component " + ReferencedTypeName());
        v = c;
      }
    });
  }
  static void Copy(const Ref<T>& s, Ref<T>& d, const CloneContext& ctx) { d = ctx.Map(s.get()); }
  // A registered component names its type; an interface that several may implement says
  // which it stands for in `kComponentName`.
  static std::string ReferencedTypeName() {
    if constexpr (requires { T::StaticType(); })
      return T::StaticType().name;
    else
      return T::kComponentName;
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& v, const LoadContext& ctx) {
    size_t n = ReadJsonArray(j, ctx);
    // Reserve first: deferred references point into the elements.
    v.clear();
    v.resize(n);
    for (size_t i = 0; i < n; ++i) {
      LoadContext element = ctx;
      element.field = ctx.field + "[" + std::to_string(i) + "]";
      FieldCodec<T>::Read(JsonElement(j, i), v[i], element);
    }
  }
  static void Copy(const std::vector<T>& s, std::vector<T>& d, const CloneContext& ctx) {
    d.clear();
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(s[i], d[i], ctx);
  }
};

template <DescribedRecord R>
struct FieldCodec<R> {
  static void Read(const Json& j, R& v, const LoadContext& ctx) {
    RecordBuilder<R> b;
    R::DescribeFields(b);
    ReadJsonMembers(j, ctx, [&](const std::string& key, const Json& value) {
      const typename RecordBuilder<R>::Entry* entry = nullptr;
      for (const auto& e : b.entries())
        if (e.name == key) entry = &e;
      LoadContext inner = ctx;
      inner.field = ctx.field + "." + key;
      if (!entry) inner.Fail("unknown field");
      entry->read(v, value, inner);
    });
  }
  static void Copy(const R& s, R& d, const CloneContext&) { d = s; }
};

}  // namespace zl
