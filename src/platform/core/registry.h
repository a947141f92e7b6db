#pragma once
// The registry of component types: how scene data creates a component, which of its fields
// the data may set (and a copy of a template carries over), and which of its methods can be
// called by name (delayed calls, animation events).
//
//   // in the class:           ZL_COMPONENT(GameView)
//   // in GameView.cpp:
//   ZL_REGISTER(GameView) {
//     t.Field("current_stage_idx", &GameView::current_stage_idx);
//     t.Method("FadeToSweep", &GameView::FadeToSweep);
//   }
//
// Field values are read by FieldCodec<T>; specialise it for a new field type (an asset kind,
// a record) next to that type. Records of plain fields describe themselves with
// `static void DescribeFields(zl::RecordBuilder<Record>&)`.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

namespace zl {

using Json = nlohmann::json;

// Bad scene data; the message names the file, the node path and the field.
class SceneDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a value is being read from, for messages and for resolving node paths.
struct LoadContext {
  std::string file;
  std::string node_path;
  std::string component;
  std::string field;
  Node* node = nullptr;        // the node that carries the component
  Node* file_root = nullptr;   // "/" paths of a template start here
  bool scene_file = false;     // "/" paths of a scene start at the scene's roots
  const std::vector<Node*>* scene_roots = nullptr;  // roots of the scene being loaded
  std::vector<std::function<void()>>* deferred = nullptr;  // run once every node exists

  [[noreturn]] void Fail(std::string_view what) const;
  std::string Where() const;
  // Resolves a reference path: "A/B" below the component's node, "." the node itself,
  // ".." its parent, "/Root/A" from the scene's roots (from the template's root in a template).
  Node* ResolvePath(std::string_view path) const;
  void Defer(std::function<void()> fn) const { deferred->push_back(std::move(fn)); }
};

// Maps originals to their copies while a node tree is duplicated.
struct CloneContext {
  std::unordered_map<const Object*, Object*> map;
  template <class T>
  T* Map(T* original) const {
    if (!original) return nullptr;
    auto it = map.find(original);
    return it == map.end() ? original : static_cast<T*>(it->second);
  }
};

template <class T, class Enable = void>
struct FieldCodec;  // static void Read(const Json&, T&, const LoadContext&); static void Copy(const T&, T&, const CloneContext&)

const char* JsonTypeName(const Json& j);

// Arguments of a method called by name.
struct MethodArg {
  enum class Kind { None, Int, Float, String };
  Kind kind = Kind::None;
  int32_t i = 0;
  float f = 0;
  std::string s;
  static MethodArg None() { return {}; }
  static MethodArg Int(int32_t v) { return {Kind::Int, v, static_cast<float>(v), {}}; }
  static MethodArg Float(float v) { return {Kind::Float, static_cast<int32_t>(v), v, {}}; }
  static MethodArg String(std::string v) { return {Kind::String, 0, 0, std::move(v)}; }
};

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, const LoadContext&)> read;
  std::function<void(const Component&, Component&, const CloneContext&)> copy;
};

struct MethodInfo {
  std::string name;
  MethodArg::Kind arg = MethodArg::Kind::None;
  std::function<void(Component&, const MethodArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

// All registered component types, by name.
class TypeRegistry {
 public:
  static TypeRegistry& Get();
  TypeInfo& Add(const std::string& name);
  // Another name for a registered type; ignored when the name is taken.
  void Alias(const std::string& name, TypeInfo& info);
  const TypeInfo* Find(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> storage_;
  std::map<std::string, TypeInfo*, std::less<>> types_;
};

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // Takes over the fields and methods registered for a base class.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, C>);
    const TypeInfo& base = B::StaticType();
    for (const auto& f : base.fields) info_.fields.push_back(f);
    for (const auto& m : base.methods) info_.methods.push_back(m);
    return *this;
  }

  template <class T>
  TypeBuilder& Field(const char* name, T C::*member) {
    info_.fields.push_back(FieldInfo{
        name,
        [member](Component& c, const Json& j, const LoadContext& ctx) {
          FieldCodec<T>::Read(j, static_cast<C&>(c).*member, ctx);
        },
        [member](const Component& src, Component& dst, const CloneContext& ctx) {
          FieldCodec<T>::Copy(static_cast<const C&>(src).*member, static_cast<C&>(dst).*member, ctx);
        }});
    return *this;
  }

  TypeBuilder& Method(const char* name, void (C::*fn)()) {
    return AddMethod(name, MethodArg::Kind::None, [fn](Component& c, const MethodArg&) { (static_cast<C&>(c).*fn)(); });
  }
  TypeBuilder& Method(const char* name, void (C::*fn)(int32_t)) {
    return AddMethod(name, MethodArg::Kind::Int,
                     [fn](Component& c, const MethodArg& a) { (static_cast<C&>(c).*fn)(a.i); });
  }
  TypeBuilder& Method(const char* name, void (C::*fn)(float)) {
    return AddMethod(name, MethodArg::Kind::Float,
                     [fn](Component& c, const MethodArg& a) { (static_cast<C&>(c).*fn)(a.f); });
  }
  TypeBuilder& Method(const char* name, void (C::*fn)(std::string)) {
    return AddMethod(name, MethodArg::Kind::String,
                     [fn](Component& c, const MethodArg& a) { (static_cast<C&>(c).*fn)(a.s); });
  }
  TypeBuilder& Method(const char* name, void (C::*fn)(const std::string&)) {
    return AddMethod(name, MethodArg::Kind::String,
                     [fn](Component& c, const MethodArg& a) { (static_cast<C&>(c).*fn)(a.s); });
  }

 private:
  TypeBuilder& AddMethod(const char* name, MethodArg::Kind kind, std::function<void(Component&, const MethodArg&)> fn) {
    info_.methods.push_back(MethodInfo{name, kind, std::move(fn)});
    return *this;
  }
  TypeInfo& info_;
};

template <class C>
TypeInfo& RegisterType(const char* qualified_name) {
  std::string name = qualified_name;
  TypeInfo& info = TypeRegistry::Get().Add(name);
  if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
    info.create = [] { return std::unique_ptr<Component>(new C()); };
  }
  TypeBuilder<C> builder(info);
  C::Describe(builder);
  // "Lib::SafeSpace" is also known as "SafeSpace" when that name is free.
  if (auto pos = name.rfind("::"); pos != std::string::npos) TypeRegistry::Get().Alias(name.substr(pos + 2), info);
  return info;
}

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
    entries_.push_back(Entry{name, [member](R& r, const Json& j, const LoadContext& ctx) {
                               FieldCodec<T>::Read(j, r.*member, ctx);
                             }});
    return *this;
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

template <class R>
concept DescribedRecord = requires(RecordBuilder<R>& b) { R::DescribeFields(b); };

// ---- Codecs of the basic field types ----

template <>
struct FieldCodec<bool> {
  static void Read(const Json& j, bool& v, const LoadContext& ctx);
  static void Copy(const bool& s, bool& d, const CloneContext&) { d = s; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const Json& j, T& v, const LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.Fail(std::string("expected an integer, got ") + JsonTypeName(j));
    v = j.get<T>();
  }
  static void Copy(const T& s, T& d, const CloneContext&) { d = s; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Read(const Json& j, T& v, const LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.Fail(std::string("expected an integer, got ") + JsonTypeName(j));
    v = static_cast<T>(j.get<int64_t>());
  }
  static void Copy(const T& s, T& d, const CloneContext&) { d = s; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const Json& j, T& v, const LoadContext& ctx) {
    if (!j.is_number()) ctx.Fail(std::string("expected a number, got ") + JsonTypeName(j));
    v = j.get<T>();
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
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) ctx.Fail(std::string("expected a node path, got ") + JsonTypeName(j));
    std::string path = j.get<std::string>();
    LoadContext where = ctx;
    ctx.Defer([&v, path, where] {
      Node* target = where.ResolvePath(path);
      if (!target) where.Fail("reference to a missing node \"" + path + "\"");
      if constexpr (std::is_same_v<T, Node>) {
        v = target;
      } else {
        T* c = target->GetComponent<T>();
        if (!c) where.Fail("node \"" + path + "\" has no component " + T::StaticType().name);
        v = c;
      }
    });
  }
  static void Copy(const Ref<T>& s, Ref<T>& d, const CloneContext& ctx) { d = ctx.Map(s.get()); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const Json& j, std::vector<T>& v, const LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail(std::string("expected an array, got ") + JsonTypeName(j));
    // Reserve first: deferred references point into the elements.
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      LoadContext element = ctx;
      element.field = ctx.field + "[" + std::to_string(i) + "]";
      FieldCodec<T>::Read(j[i], v[i], element);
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
    if (!j.is_object()) ctx.Fail(std::string("expected an object, got ") + JsonTypeName(j));
    RecordBuilder<R> b;
    R::DescribeFields(b);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const typename RecordBuilder<R>::Entry* entry = nullptr;
      for (const auto& e : b.entries())
        if (e.name == it.key()) entry = &e;
      LoadContext inner = ctx;
      inner.field = ctx.field + "." + it.key();
      if (!entry) inner.Fail("unknown field");
      entry->read(v, it.value(), inner);
    }
  }
  static void Copy(const R& s, R& d, const CloneContext&) { d = s; }
};

}  // namespace zl

#define ZL_CONCAT_INNER(a, b) a##b
#define ZL_CONCAT(a, b) ZL_CONCAT_INNER(a, b)

#define ZL_REGISTER(T)                                                              \
  ::zl::TypeInfo& T::StaticType() {                                                 \
    static ::zl::TypeInfo& info = ::zl::RegisterType<T>(#T);                        \
    return info;                                                                    \
  }                                                                                 \
  static const bool ZL_CONCAT(zl_registered_, __LINE__) = (T::StaticType(), true); \
  void T::Describe([[maybe_unused]] ::zl::TypeBuilder<T>& t)
