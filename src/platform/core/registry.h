#pragma once
// The registry of component types: how scene data creates a component, which of its fields
// the data may set (and a copy of a template carries over), and which of its methods can be
// called by name (delayed calls, animation events).
//
//   // in the class:           ZL_COMPONENT(GameView)
//   // in GameView.cpp (which includes platform/scene/fields.h for the field readers):
//   ZL_REGISTER(GameView) {
//     t.Field("current_stage_idx", &GameView::current_stage_idx);
//     t.Method("FadeToSweep", &GameView::FadeToSweep);
//   }
//
// The registry knows scene data only by name: a field's value is read by FieldCodec<T>
// (scene/fields.h), from a JSON value that is only declared here, so that registering a
// type needs no JSON header.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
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

struct LoadContext;  // where a value is read from (scene/fields.h)

// Maps originals to their copies while a node tree is duplicated: every node and component of
// the tree is added as it is copied, and a reference inside the tree is mapped afterwards (most
// trees have few, so the pairs are sorted for looking up only when the first is asked for).
class CloneContext {
 public:
  void Reserve(size_t objects) { pairs_.reserve(objects); }
  void Add(const Object* original, Object* copy) {
    pairs_.emplace_back(original, copy);
    sorted_ = false;
  }
  // The copy of `original`, or `original` itself when it lies outside the copied tree.
  template <class T>
  T* Map(T* original) const {
    if (!original) return nullptr;
    Object* copy = Find(static_cast<const Object*>(original));
    return copy ? static_cast<T*>(copy) : original;
  }

 private:
  Object* Find(const Object* original) const;
  mutable std::vector<std::pair<const Object*, Object*>> pairs_;
  mutable bool sorted_ = false;
};

template <class T, class Enable = void>
struct FieldCodec;  // static void Read(const Json&, T&, const LoadContext&); static void Copy(const T&, T&, const
                    // CloneContext&)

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
    info_.fields.push_back(FieldInfo{name,
                                     [member](Component& c, const Json& j, const LoadContext& ctx) {
                                       FieldCodec<T>::Read(j, static_cast<C&>(c).*member, ctx);
                                     },
                                     [member](const Component& src, Component& dst, const CloneContext& ctx) {
                                       FieldCodec<T>::Copy(static_cast<const C&>(src).*member,
                                                           static_cast<C&>(dst).*member, ctx);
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

// A detached copy of a node tree, with the registered fields of every component copied.
std::unique_ptr<Node> CloneTree(const Node& original);

}  // namespace zl

#define ZL_CONCAT_INNER(a, b) a##b
#define ZL_CONCAT(a, b) ZL_CONCAT_INNER(a, b)

#define ZL_REGISTER(T)                                                             \
  ::zl::TypeInfo& T::StaticType() {                                                \
    static ::zl::TypeInfo& info = ::zl::RegisterType<T>(#T);                       \
    return info;                                                                   \
  }                                                                                \
  static const bool ZL_CONCAT(zl_registered_, __LINE__) = (T::StaticType(), true); \
  void T::Describe([[maybe_unused]] ::zl::TypeBuilder<T>& t)
