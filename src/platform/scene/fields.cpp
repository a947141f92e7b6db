/*
 * Converts JSON values into typed fields and stops at a value of the wrong kind by throwing
 * SceneDataError. The LoadContext passed along supplies the place named in the message, and also
 * the starting points for looking up nodes by path. Vectors, rectangles, rotations and colours
 * given as arrays share ReadNumbers, which passes each element through ReadJsonNumber so that it
 * fits a float.
 */
#include "platform/scene/fields.h"

#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace zl {

// ---- Context and basic codecs ----

std::string LoadContext::Where() const {
  // Names from the file are quoted as a log line shows them: escaped, and cut when long.
  std::string w = Log::OneLine(file);
  // Parts that are not set are left out, so an error outside any component names just the file
  // and, if known, the node.
  if (!node_path.empty()) w += ": node " + Log::Quote(node_path, kQuotedPathChars);
  if (!component.empty()) w += ": component " + Log::Quote(component);
  if (!field.empty()) w += ": field " + Log::Quote(field);
  return w;
}

// Always throws, so the checks in this file need no return after it.
void LoadContext::Fail(std::string_view what) const { throw SceneDataError(Where() + ": " + std::string(what)); }

// Cuts the first part off and moves `path` past the slash: "a/b/c" returns "a" and leaves "b/c".
// Without a slash the whole text is returned and `path` becomes empty.
static std::string_view NextSegment(std::string_view& path) {
  size_t slash = path.find('/');
  std::string_view part = path.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  return part;
}

// A path without a leading slash starts at the context's node, and an empty one is that node
// itself. Returns null as soon as a part is not found; the caller decides whether that is an
// error.
Node* LoadContext::ResolvePath(std::string_view path) const {
  Node* cur = node;
  if (!path.empty() && path[0] == '/') {
    path.remove_prefix(1);
    if (scene_file) {
      std::string_view first = NextSegment(path);
      cur = nullptr;
      // Roots of the file being loaded come before those already in the engine, so a name present
      // in both means the file's own node.
      if (scene_roots)
        for (Node* r : *scene_roots)
          if (r->name() == first) {
            cur = r;
            break;
          }
      if (!cur)
        for (const auto& r : Engine::Current().roots())
          if (r->name() == first) {
            cur = r.get();
            break;
          }
    } else {
      cur = file_root;  // in a template, "/" is the template's root node
    }
  }
  while (cur && !path.empty()) {
    std::string_view part = NextSegment(path);
    // Empty parts are skipped, so "a//b/" leads to the same node as "a/b".
    if (part.empty() || part == ".") continue;
    cur = part == ".." ? cur->parent() : cur->Find(part);
  }
  return cur;
}

// The names carry their article because they end sentences such as "expected a string, got an
// integer".
const char* JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

void FieldCodec<bool>::Read(const Json& j, bool& v, const LoadContext& ctx) {
  if (!j.is_boolean()) ctx.Fail(std::string("expected true or false, got ") + JsonTypeName(j));
  v = j.get<bool>();
}

void FieldCodec<std::string>::Read(const Json& j, std::string& v, const LoadContext& ctx) {
  // Null means an empty string here; the other codecs in this file refuse null.
  if (j.is_null()) {
    v.clear();
    return;
  }
  if (!j.is_string()) ctx.Fail(std::string("expected a string, got ") + JsonTypeName(j));
  v = j.get<std::string>();
}

// `out` needs room for max_n floats. Elements the array does not give keep the caller's values,
// which is how a colour's alpha gets its default. Callers pass a local array, so a failure halfway
// leaves their target untouched.
static void ReadNumbers(const Json& j, float* out, size_t min_n, size_t max_n, const LoadContext& ctx) {
  if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
    ctx.Fail("expected an array of " +
             (min_n == max_n ? std::to_string(min_n) : std::to_string(min_n) + " to " + std::to_string(max_n)) +
             " numbers, got " + JsonTypeName(j));
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) ctx.Fail("expected numbers in the array, got " + std::string(JsonTypeName(j[i])));
    // The limit is checked while the value is still a double: 1e39 is refused before the cast
    // could lose it.
    out[i] = static_cast<float>(ReadJsonNumber(j[i], ctx, FLT_MAX));
  }
}

void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, const LoadContext& ctx) {
  float f[2];
  ReadNumbers(j, f, 2, 2, ctx);
  v = {f[0], f[1]};
}

void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, const LoadContext& ctx) {
  float f[3];
  ReadNumbers(j, f, 3, 3, ctx);
  v = {f[0], f[1], f[2]};
}

// Takes three Euler angles, not four quaternion components; an array of four is refused.
void FieldCodec<Quat>::Read(const Json& j, Quat& v, const LoadContext& ctx) {
  Vec3 e;
  FieldCodec<Vec3>::Read(j, e, ctx);
  v = Quat::Euler(e);
}

void FieldCodec<Rect>::Read(const Json& j, Rect& v, const LoadContext& ctx) {
  float f[4];
  ReadNumbers(j, f, 4, 4, ctx);
  v = {f[0], f[1], f[2], f[3]};
}

// Accepts a hex string or an array of three or four numbers. Array components are taken as given,
// without clamping to 0..1.
void FieldCodec<Color>::Read(const Json& j, Color& v, const LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [&](size_t i) -> float {
      auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        ctx.Fail("bad colour " + Log::Quote(s));
      };
      // "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1 as no fourth pair
      // follows.
      return static_cast<float>(digit(s[i]) * 16 + digit(s[i + 1])) / 255.0f;
    };
    // The length is checked before any character is looked at, so s[0] and each digit pair lie
    // inside the string.
    if (s.size() != 7 && s.size() != 9) ctx.Fail("bad colour " + Log::Quote(s) + ", expected #RRGGBB or #RRGGBBAA");
    if (s[0] != '#') ctx.Fail("bad colour " + Log::Quote(s) + ", expected #RRGGBB or #RRGGBBAA");
    v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    return;
  }
  float f[4] = {1, 1, 1, 1};
  ReadNumbers(j, f, 3, 4, ctx);
  v = {f[0], f[1], f[2], f[3]};
}

// ---- Reading JSON values ----

namespace {
[[noreturn]] void Expected(const char* what, const Json& j, const LoadContext& ctx) {
  ctx.Fail(std::string("expected ") + what + ", got " + JsonTypeName(j));
}
}  // namespace

int64_t ReadJsonInteger(const Json& j, const LoadContext& ctx) { return ReadJsonInteger(j, ctx, INT64_MIN, INT64_MAX); }

int64_t ReadJsonInteger(const Json& j, const LoadContext& ctx, int64_t min, int64_t max) {
  // Goes by how the number is stored: 3 passes, 3.0 is a float and is refused.
  if (!j.is_number_integer()) Expected("an integer", j, ctx);
  // An unsigned value is compared as unsigned, because 9223372036854775808 read as int64_t would
  // turn negative and seem to be below the maximum.
  const bool too_large =
      j.is_number_unsigned() ? j.get<uint64_t>() > static_cast<uint64_t>(max) : j.get<int64_t>() > max;
  if (too_large || (!j.is_number_unsigned() && j.get<int64_t>() < min))
    ctx.Fail("expected an integer from " + std::to_string(min) + " to " + std::to_string(max) + ", got " + j.dump());
  return j.get<int64_t>();
}

// `max` bounds the magnitude on both sides of zero. Integers are accepted too and converted to
// double.
double ReadJsonNumber(const Json& j, const LoadContext& ctx, double max) {
  if (!j.is_number()) Expected("a number", j, ctx);
  const double v = j.get<double>();
  // A float beyond its range would be infinite, and the game would stop moving.
  if (!std::isfinite(v) || std::fabs(v) > max)
    ctx.Fail("expected a number within " + std::string(max == FLT_MAX ? "a float's" : "a double's") + " range, got " +
             j.dump());
  return v;
}

std::string ReadJsonString(const Json& j, const LoadContext& ctx, const char* what) {
  if (!j.is_string()) Expected(what, j, ctx);
  return j.get<std::string>();
}

// Keeps null apart from an empty string: null gives nullopt, "" gives a string of length 0.
std::optional<std::string> ReadJsonOptionalString(const Json& j, const LoadContext& ctx, const char* what) {
  if (j.is_null()) return std::nullopt;
  return ReadJsonString(j, ctx, what);
}

// Checks only that the value is an array and returns its length; the elements are left for the
// caller to check.
size_t ReadJsonArray(const Json& j, const LoadContext& ctx, const char* what) {
  if (!j.is_array()) Expected(what, j, ctx);
  return j.size();
}

void ReadJsonMembers(const Json& j, const LoadContext& ctx,
                     const std::function<void(const std::string& key, const Json& value)>& member, const char* what) {
  // Checked before the walk, so `member` is not called at all for a value that is no object.
  if (!j.is_object()) Expected(what, j, ctx);
  JsonForEachMember(j, member);
}

}  // namespace zl
