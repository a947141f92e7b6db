#pragma once
// Scene data may write the UI's enumerations by name ("WorldSpace") or by number.
//
//   template <> struct zl::FieldCodec<Canvas::RenderMode> : zl::NamedEnumCodec<Canvas::RenderMode> {
//     static constexpr NamedEnumCodec::Entry names[] = {{"ScreenSpaceOverlay", ...}, ...};
//   };
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/scene/fields.h"

namespace zl {

template <class E>
struct NamedEnumEntry {
  const char* name;
  E value;
};

// Derived codecs provide `static constexpr NamedEnumEntry<E> names[]`.
template <class E, class Derived>
struct NamedEnumCodec {
  static void Read(const Json& j, E& v, const LoadContext& ctx) {
    if (JsonIsInteger(j)) {
      int64_t n = ReadJsonInteger(j, ctx);
      for (const auto& e : Derived::names)
        if (static_cast<int64_t>(e.value) == n) {
          v = e.value;
          return;
        }
      ctx.Fail("no such value " + std::to_string(n) + ", expected " + Choices());
    }
    std::string s = ReadJsonString(j, ctx, "a name");
    for (const auto& e : Derived::names)
      if (s == e.name) {
        v = e.value;
        return;
      }
    ctx.Fail("unknown value \"" + s + "\", expected " + Choices());
  }
  static void Copy(const E& s, E& d, const CloneContext&) { d = s; }
  static std::string Choices() {
    std::string out;
    for (const auto& e : Derived::names) out += (out.empty() ? "" : ", ") + std::string(e.name);
    return out;
  }
};

}  // namespace zl
