/*
 * Turns an animation controller's JSON into a shared, read-only AnimatorController and works out
 * curve values at a given time. Load finds and reads the file and Parse builds the controller,
 * reading parameters, then clips, then layers, because layers refer to the other two by index. The
 * Reader helpers check each value as it is read and throw SceneDataError at the first mistake, so
 * a controller that comes back is complete. Easing names are looked up during parsing, so a curve
 * has to be registered before a controller that names it is loaded.
 */
#include "platform/anim/controller.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/scene/assets.h"
#include "platform/scene/loader.h"
#include "platform/ui/text.h"

namespace zl {

// ---- Easing ----

namespace {
// A function-local static is built on first use, so Register works even when called from another
// file's static initialiser. The std::less<> comparator lets Find look up a string_view without
// building a string.
std::map<std::string, AnimEasing::Curve, std::less<>>& EasingTable() {
  static std::map<std::string, AnimEasing::Curve, std::less<>> table{{"Linear", [](float u) { return u; }}};
  return table;
}
}  // namespace

// Registering a name again replaces its curve, but keys parsed earlier hold their own copy and
// keep the old one.
void AnimEasing::Register(const std::string& name, Curve curve) { EasingTable()[name] = std::move(curve); }

// Gives nullptr for an unknown name. The pointer refers to the table's own entry, which stays in
// place when other curves are added.
const AnimEasing::Curve* AnimEasing::Find(std::string_view name) {
  auto& t = EasingTable();
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

// ---- Sampling ----

std::array<float, 4> AnimCurve::Sample(float t) const {
  // A curve with no keys yields four zeros; the lines below need at least one key.
  if (keys.empty()) return {};
  // Outside the keys the end values hold. These two returns also guarantee that the search below
  // stops before the last key, so keys[i + 1] exists.
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the last key at or before t. Of several keys at one time the last wins, which makes a
  // jump: with keys at 0, 1, 1 and 2, t = 1 gives i = 2.
  size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
  const AnimKey& a = keys[i];
  const AnimKey& b = keys[i + 1];
  if (property == AnimProperty::Active) return a.value;  // switched at the key, never blended
  float span = b.time - a.time;
  // The fraction of the way from a to b: keys at 1 and 3 with t = 1.5 give 0.25, so a linear curve
  // from 10 to 20 yields 12.5. The test on span keeps the division from ever being by zero.
  float u = span > 0 ? (t - a.time) / span : 1;
  // The earlier key's easing shapes the stretch up to the next key, so the last key's easing has
  // no effect. The result is not clamped: a curve that returns more than 1 overshoots b.
  float e = a.ease ? a.ease(u) : u;
  std::array<float, 4> out;
  for (int c = 0; c < 4; ++c) out[c] = a.value[c] + (b.value[c] - a.value[c]) * e;
  return out;
}

// ---- Parsing ----

namespace {

// Checked access to the JSON. Each helper either returns a usable value or throws, so callers need
// no error paths; `where` is the position inside the document, built with At.
struct Reader {
  std::string file;

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw SceneDataError(file + (where.empty() ? "" : ": " + where) + ": " + what);
  }
  // The reference points into obj, so it is valid only as long as the document is.
  const Json& Need(const Json& obj, const char* key, const std::string& where) const {
    auto it = obj.find(key);
    if (it == obj.end()) Fail(where, std::string("missing \"") + key + "\"");
    return *it;
  }
  // Also checks that obj is an object, so it is called before any lookup in it. Refusing unknown
  // keys turns a misspelt optional key into an error instead of a silently used default.
  void OnlyKeys(const Json& obj, std::initializer_list<const char*> keys, const std::string& where) const {
    if (!obj.is_object()) Fail(where, std::string("expected an object, got ") + JsonTypeName(obj));
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
        Fail(where + "." + it.key(), "unknown key");
  }
  std::string String(const Json& j, const std::string& where) const {
    if (!j.is_string() || j.get<std::string>().empty()) Fail(where, "expected a non-empty string");
    return j.get<std::string>();
  }
  float Number(const Json& j, const std::string& where) const {
    if (!j.is_number()) Fail(where, std::string("expected a number, got ") + JsonTypeName(j));
    const double v = j.get<double>();
    // The range is checked as a double, before narrowing, so 1e39 is refused rather than
    // converted. The negated comparison refuses NaN as well.
    if (!(std::fabs(v) <= FLT_MAX)) Fail(where, "expected a number within a float's range, got " + j.dump());
    return static_cast<float>(v);
  }
  int32_t Int(const Json& j, const std::string& where) const {
    // A number written with a fraction is refused even when whole: 3 passes, 3.0 does not.
    if (!j.is_number_integer()) Fail(where, std::string("expected an integer, got ") + JsonTypeName(j));
    // The JSON library keeps unsigned and signed integers apart. Each is compared in its own
    // 64-bit type, so a huge unsigned value cannot wrap to a negative one and slip through:
    // 3000000000 fails against 2147483647.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > INT32_MAX
                               : j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX)
      Fail(where, "expected a 32-bit integer, got " + j.dump());
    return j.get<int32_t>();
  }
  // Hands back its argument so that it can wrap Need in one expression.
  const Json& Array(const Json& j, const std::string& where) const {
    if (!j.is_array()) Fail(where, std::string("expected an array, got ") + JsonTypeName(j));
    return j;
  }
};

// Builds the positions used in messages: At("layers", 0) gives "layers[0]", and At("layers[0]",
// "name") gives "layers[0].name".
std::string At(const std::string& base, const std::string& key) { return base.empty() ? key : base + "." + key; }
std::string At(const std::string& base, size_t i) { return base + "[" + std::to_string(i) + "]"; }

AnimProperty ParseProperty(const Reader& r, const std::string& s, const std::string& where) {
  if (s == "scale") return AnimProperty::Scale;
  if (s == "position") return AnimProperty::Position;
  if (s == "color") return AnimProperty::Color;
  if (s == "fill") return AnimProperty::Fill;
  if (s == "active") return AnimProperty::Active;
  r.Fail(where, "unknown property \"" + s + "\", expected scale, position, color, fill or active");
}

// Reads one key value; returns how many of the four values it gave.
int ParseValue(const Reader& r, AnimProperty p, const Json& v, std::array<float, 4>& out, const std::string& where) {
  switch (p) {
    case AnimProperty::Fill:
      out[0] = r.Number(v, where);
      return 1;
    case AnimProperty::Active:
      if (!v.is_boolean()) r.Fail(where, "expected true or false");
      out[0] = v.get<bool>() ? 1.0f : 0.0f;
      return 1;
    // Both forms count as four values, so text, [r, g, b] and [r, g, b, a] can be mixed within one
    // curve.
    case AnimProperty::Color: {
      if (v.is_string()) {
        Color c;
        if (!ParseColorText(v.get<std::string>(), c)) r.Fail(where, "bad colour \"" + v.get<std::string>() + "\"");
        out = {c.r, c.g, c.b, c.a};
        return 4;
      }
      r.Array(v, where);
      if (v.size() < 3 || v.size() > 4) r.Fail(where, "expected [r, g, b] or [r, g, b, a]");
      // Alpha stays 1 when the array has only three numbers.
      out = {0, 0, 0, 1};
      for (size_t i = 0; i < v.size(); ++i) out[i] = r.Number(v[i], At(where, i));
      return 4;
    }
    case AnimProperty::Scale:
      if (v.is_number()) {
        // One number scales all three axes and counts as three values: 2 becomes {2, 2, 2, 0}. In
        // one curve it can therefore be mixed with [x, y, z] but not with [x, y].
        float s = r.Number(v, where);
        out = {s, s, s, 0};
        return 3;
      }
      // A scale that is not a single number follows the same array rules as a position.
      [[fallthrough]];
    case AnimProperty::Position: {
      r.Array(v, where);
      if (v.size() < 2 || v.size() > 3) r.Fail(where, "expected [x, y] or [x, y, z]");
      for (size_t i = 0; i < v.size(); ++i) out[i] = r.Number(v[i], At(where, i));
      // Two for [x, y], three for [x, y, z]; the count records whether z was given at all.
      return static_cast<int>(v.size());
    }
  }
  // Each property that ParseProperty can yield has returned above.
  return 0;
}

AnimClip ParseClip(const Reader& r, const std::string& name, const Json& j, const std::string& where) {
  r.OnlyKeys(j, {"length", "loop", "curves", "events"}, where);
  AnimClip clip;
  clip.name = name;
  // The latest time of any key or event in the clip; it becomes the default length and the lower
  // limit for a given one.
  float last = 0;
  if (auto it = j.find("curves"); it != j.end()) {
    const Json& curves = r.Array(*it, At(where, "curves"));
    for (size_t ci = 0; ci < curves.size(); ++ci) {
      std::string cw = At(At(where, "curves"), ci);
      const Json& cj = curves[ci];
      r.OnlyKeys(cj, {"path", "property", "keys"}, cw);
      AnimCurve curve;
      if (auto p = cj.find("path"); p != cj.end()) {
        // Not read through String, because an empty path is accepted here, the same as leaving it
        // out.
        if (!p->is_string()) r.Fail(At(cw, "path"), "expected a node path");
        curve.path = p->get<std::string>();
      }
      curve.property = ParseProperty(r, r.String(r.Need(cj, "property", cw), At(cw, "property")), At(cw, "property"));
      const Json& keys = r.Array(r.Need(cj, "keys", cw), At(cw, "keys"));
      if (keys.empty()) r.Fail(At(cw, "keys"), "a curve needs at least one key");
      for (size_t ki = 0; ki < keys.size(); ++ki) {
        std::string kw = At(At(cw, "keys"), ki);
        r.OnlyKeys(keys[ki], {"t", "v", "ease"}, kw);
        AnimKey key;
        key.time = r.Number(r.Need(keys[ki], "t", kw), At(kw, "t"));
        if (key.time < 0) r.Fail(At(kw, "t"), "a key's time cannot be negative");
        // Sample's search depends on this order. Equal times are allowed and make the value jump.
        if (!curve.keys.empty() && key.time < curve.keys.back().time)
          r.Fail(At(kw, "t"), "keys must come in order of time");
        int n = ParseValue(r, curve.property, r.Need(keys[ki], "v", kw), key.value, At(kw, "v"));
        // The first key fixes how many values the curve drives; the others must match, as Sample
        // blends neighbouring keys component by component.
        if (ki == 0)
          curve.components = n;
        else if (n != curve.components)
          r.Fail(At(kw, "v"), "every key of a curve gives the same number of values");
        std::string ease = "Linear";
        if (auto e = keys[ki].find("ease"); e != keys[ki].end()) ease = r.String(*e, At(kw, "ease"));
        const AnimEasing::Curve* fn = AnimEasing::Find(ease);
        if (!fn) r.Fail(At(kw, "ease"), "unknown easing curve \"" + ease + "\"");
        // Stores the curve itself, so sampling needs no lookup by name.
        key.ease = *fn;
        last = std::max(last, key.time);
        curve.keys.push_back(std::move(key));
      }
      clip.curves.push_back(std::move(curve));
    }
  }
  if (auto it = j.find("events"); it != j.end()) {
    const Json& events = r.Array(*it, At(where, "events"));
    for (size_t ei = 0; ei < events.size(); ++ei) {
      std::string ew = At(At(where, "events"), ei);
      const Json& ej = events[ei];
      r.OnlyKeys(ej, {"t", "method", "int", "float", "string"}, ew);
      AnimEvent ev;
      ev.time = r.Number(r.Need(ej, "t", ew), At(ew, "t"));
      if (ev.time < 0) r.Fail(At(ew, "t"), "an event's time cannot be negative");
      ev.method = r.String(r.Need(ej, "method", ew), At(ew, "method"));
      // Each argument kind found below overwrites ev.arg, so the count is what reveals a second
      // one. With none, ev.arg keeps its initial value.
      int args = 0;
      if (auto a = ej.find("int"); a != ej.end()) ev.arg = MethodArg::Int(r.Int(*a, At(ew, "int"))), ++args;
      if (auto a = ej.find("float"); a != ej.end()) ev.arg = MethodArg::Float(r.Number(*a, At(ew, "float"))), ++args;
      if (auto a = ej.find("string"); a != ej.end()) {
        if (!a->is_string()) r.Fail(At(ew, "string"), "expected a string");
        ev.arg = MethodArg::String(a->get<std::string>());
        ++args;
      }
      if (args > 1) r.Fail(ew, "an event takes one argument");
      last = std::max(last, ev.time);
      clip.events.push_back(std::move(ev));
    }
    // Unlike keys, events may be listed in any order. The stable sort keeps events at the same
    // time in file order.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
  }
  // Without "length" the clip ends at its last key or event: keys up to 0.5 and an event at 0.8
  // give 0.8. A clip with neither has length 0.
  clip.length = last;
  if (auto it = j.find("length"); it != j.end()) {
    clip.length = r.Number(*it, At(where, "length"));
    // A longer length is fine: Sample holds the last key's value for the rest.
    if (clip.length < last) r.Fail(At(where, "length"), "shorter than the clip's last key or event");
  }
  if (auto it = j.find("loop"); it != j.end()) {
    if (!it->is_boolean()) r.Fail(At(where, "loop"), "expected true or false");
    clip.loop = it->get<bool>();
  }
  return clip;
}

// Turns a condition into a parameter index and an operator. The parameter's type decides which
// comparison keys are legal, so the parameters must already be in `c`.
AnimCondition ParseCondition(const Reader& r, const AnimatorController& c, const Json& j, const std::string& where) {
  r.OnlyKeys(j, {"param", "is", "equals", "not_equals", "greater", "less"}, where);
  std::string pname = r.String(r.Need(j, "param", where), At(where, "param"));
  AnimCondition cond;
  cond.param = c.FindParameter(pname);
  if (cond.param < 0) r.Fail(At(where, "param"), "no parameter \"" + pname + "\"");
  const AnimParam& p = c.parameters[cond.param];
  int tests = 0;
  // Counts the comparisons so that two in one condition, such as "greater" with "less", are
  // refused; a range takes two entries in "when".
  for (const char* k : {"is", "equals", "not_equals", "greater", "less"}) tests += j.contains(k) ? 1 : 0;
  switch (p.type) {
    case AnimParamType::Trigger:
      if (tests) r.Fail(where, "the trigger \"" + pname + "\" takes no comparison");
      cond.op = AnimCondition::Op::Trigger;
      break;
    case AnimParamType::Bool: {
      // The order matters: j is const, and indexing a const object by a key it lacks is undefined,
      // so contains has to come first.
      if (tests != 1 || !j.contains("is") || !j["is"].is_boolean())
        r.Fail(where, "the bool \"" + pname + "\" needs \"is\": true or false");
      cond.op = j["is"].get<bool>() ? AnimCondition::Op::IsTrue : AnimCondition::Op::IsFalse;
      break;
    }
    case AnimParamType::Int: {
      // After this check exactly one entry of ops matches, so the loop below sets op and value
      // once.
      if (tests != 1 || j.contains("is"))
        r.Fail(where, "the int \"" + pname + "\" needs one of equals, not_equals, greater, less");
      static const std::pair<const char*, AnimCondition::Op> ops[] = {{"equals", AnimCondition::Op::Equals},
                                                                      {"not_equals", AnimCondition::Op::NotEquals},
                                                                      {"greater", AnimCondition::Op::Greater},
                                                                      {"less", AnimCondition::Op::Less}};
      for (const auto& [k, op] : ops)
        if (j.contains(k)) {
          cond.op = op;
          cond.value = r.Int(j[k], At(where, k));
        }
      break;
    }
  }
  return cond;
}

// Transitions name their target state; the names are resolved once the layer's states are known.
AnimTransition ParseTransition(const Reader& r, const AnimatorController& c, const AnimLayer& layer, const Json& j,
                               const std::string& where, bool any_state) {
  // "can_self" is accepted only for transitions listed under "any_state"; on a state's own
  // transition it is an unknown key.
  if (any_state)
    r.OnlyKeys(j, {"to", "when", "exit_time", "can_self"}, where);
  else
    r.OnlyKeys(j, {"to", "when", "exit_time"}, where);
  AnimTransition t;
  std::string to = r.String(r.Need(j, "to", where), At(where, "to"));
  for (size_t i = 0; i < layer.states.size(); ++i)
    if (layer.states[i].name == to) t.to = static_cast<int>(i);
  // With no match t.to keeps its initial value, which this test relies on being negative. The
  // search needs all the layer's states to be present, hence Parse's separate pass for
  // transitions.
  if (t.to < 0) r.Fail(At(where, "to"), "no state \"" + to + "\" in layer \"" + layer.name + "\"");
  if (auto it = j.find("when"); it != j.end()) {
    const Json& conds = r.Array(*it, At(where, "when"));
    for (size_t i = 0; i < conds.size(); ++i)
      t.conditions.push_back(ParseCondition(r, c, conds[i], At(At(where, "when"), i)));
  }
  if (auto it = j.find("exit_time"); it != j.end()) {
    // A separate flag, so that an exit time of 0 differs from having none.
    t.has_exit_time = true;
    t.exit_time = r.Number(*it, At(where, "exit_time"));
    if (t.exit_time < 0) r.Fail(At(where, "exit_time"), "cannot be negative");
  }
  if (auto it = j.find("can_self"); it != j.end()) {
    if (!it->is_boolean()) r.Fail(At(where, "can_self"), "expected true or false");
    t.can_self = it->get<bool>();
  }
  return t;
}

}  // namespace

// Gives -1 when there is no such parameter. Parse relies on that both to spot duplicates and to
// resolve conditions.
int AnimatorController::FindParameter(std::string_view n) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return static_cast<int>(i);
  return -1;
}

// An out-of-range layer gives -1, just like an unknown state name.
int AnimatorController::FindState(int layer, std::string_view n) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[layer].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

// Throws on the first error, so no half-built controller gets out. Names are resolved to indices
// here, so the vectors must keep their order afterwards.
std::shared_ptr<const AnimatorController> AnimatorController::Parse(const Json& doc, const std::string& name,
                                                                    const std::string& file_label) {
  Reader r{file_label};
  r.OnlyKeys(doc, {"parameters", "layers", "clips"}, "");
  auto c = std::make_shared<AnimatorController>();
  c->name = name;

  if (auto it = doc.find("parameters"); it != doc.end()) {
    const Json& params = r.Array(*it, "parameters");
    for (size_t i = 0; i < params.size(); ++i) {
      std::string w = At("parameters", i);
      r.OnlyKeys(params[i], {"name", "type", "default"}, w);
      AnimParam p;
      p.name = r.String(r.Need(params[i], "name", w), At(w, "name"));
      if (c->FindParameter(p.name) >= 0) r.Fail(At(w, "name"), "a second parameter \"" + p.name + "\"");
      std::string type = r.String(r.Need(params[i], "type", w), At(w, "type"));
      if (type == "bool")
        p.type = AnimParamType::Bool;
      else if (type == "int")
        p.type = AnimParamType::Int;
      else if (type == "trigger")
        p.type = AnimParamType::Trigger;
      else
        r.Fail(At(w, "type"), "unknown parameter type \"" + type + "\", expected bool, int or trigger");
      // Bools are stored as 1 or 0 beside the ints. A trigger accepts no default, not even false.
      if (auto d = params[i].find("default"); d != params[i].end()) {
        if (p.type == AnimParamType::Int)
          p.default_value = r.Int(*d, At(w, "default"));
        else if (p.type == AnimParamType::Bool && d->is_boolean())
          p.default_value = d->get<bool>() ? 1 : 0;
        else
          r.Fail(At(w, "default"), "a " + type + " parameter takes no such default");
      }
      c->parameters.push_back(std::move(p));
    }
  }

  // Needed only while parsing: states keep the index into c->clips, not the name.
  std::map<std::string, int> clip_index;
  if (auto it = doc.find("clips"); it != doc.end()) {
    if (!it->is_object()) r.Fail("clips", "expected an object of clips by name");
    for (auto ci = it->begin(); ci != it->end(); ++ci) {
      // The size before the push is the index the new clip is about to get.
      clip_index[ci.key()] = static_cast<int>(c->clips.size());
      c->clips.push_back(ParseClip(r, ci.key(), ci.value(), At("clips", ci.key())));
    }
  }

  const Json& layers = r.Array(r.Need(doc, "layers", ""), "layers");
  if (layers.empty()) r.Fail("layers", "a controller needs at least one layer");
  for (size_t li = 0; li < layers.size(); ++li) {
    std::string lw = At("layers", li);
    const Json& lj = layers[li];
    r.OnlyKeys(lj, {"name", "default", "states", "any_state"}, lw);
    AnimLayer layer;
    layer.name = lj.contains("name") ? r.String(lj["name"], At(lw, "name")) : "Layer " + std::to_string(li);
    const Json& states = r.Array(r.Need(lj, "states", lw), At(lw, "states"));
    if (states.empty()) r.Fail(At(lw, "states"), "a layer needs at least one state");
    // Names and clips first, so that transitions can point at any state of the layer.
    for (size_t si = 0; si < states.size(); ++si) {
      std::string sw = At(At(lw, "states"), si);
      r.OnlyKeys(states[si], {"name", "clip", "speed", "transitions"}, sw);
      AnimState s;
      s.name = r.String(r.Need(states[si], "name", sw), At(sw, "name"));
      for (const auto& other : layer.states)
        if (other.name == s.name) r.Fail(At(sw, "name"), "a second state \"" + s.name + "\"");
      // A state may have no clip; s.clip then keeps its initial value. Naming an unknown clip is
      // an error.
      if (auto cj = states[si].find("clip"); cj != states[si].end()) {
        std::string clip = r.String(*cj, At(sw, "clip"));
        auto found = clip_index.find(clip);
        if (found == clip_index.end()) r.Fail(At(sw, "clip"), "no clip \"" + clip + "\"");
        s.clip = found->second;
      }
      if (auto sp = states[si].find("speed"); sp != states[si].end()) {
        s.speed = r.Number(*sp, At(sw, "speed"));
        // Zero is allowed, only negative speeds are refused.
        if (s.speed < 0) r.Fail(At(sw, "speed"), "cannot be negative");
      }
      layer.states.push_back(std::move(s));
    }
    // The second pass can use si for both lists, because the first pass added exactly one state
    // per entry or threw.
    for (size_t si = 0; si < states.size(); ++si) {
      std::string sw = At(At(lw, "states"), si);
      if (auto tj = states[si].find("transitions"); tj != states[si].end()) {
        const Json& ts = r.Array(*tj, At(sw, "transitions"));
        for (size_t ti = 0; ti < ts.size(); ++ti)
          layer.states[si].transitions.push_back(
              ParseTransition(r, *c, layer, ts[ti], At(At(sw, "transitions"), ti), false));
      }
    }
    if (auto aj = lj.find("any_state"); aj != lj.end()) {
      const Json& ts = r.Array(*aj, At(lw, "any_state"));
      for (size_t ti = 0; ti < ts.size(); ++ti)
        layer.any_state.push_back(ParseTransition(r, *c, layer, ts[ti], At(At(lw, "any_state"), ti), true));
    }
    // Without "default" the layer starts in its first state; the check above ensures there is one.
    std::string def = lj.contains("default") ? r.String(lj["default"], At(lw, "default")) : layer.states[0].name;
    layer.default_state = -1;
    for (size_t si = 0; si < layer.states.size(); ++si)
      if (layer.states[si].name == def) layer.default_state = static_cast<int>(si);
    if (layer.default_state < 0) r.Fail(At(lw, "default"), "no state \"" + def + "\"");
    c->layers.push_back(std::move(layer));
  }
  return c;
}

// Animators that name the same controller share one object. The cache holds it until the program
// ends, so later changes to the file are not picked up.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& name) {
  static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  // Refuses an empty name, a leading slash and any "..", while a subfolder such as "ui/Fade" is
  // accepted. Names already in the cache passed this check when first loaded.
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/')
    throw SceneDataError("\"" + name + "\" is not an animation controller name");
  std::string rel = "animations/" + name + ".json";
  auto path = Assets::Resolve(rel);
  if (path.empty()) throw SceneDataError(rel + ": no such animation controller");
  std::string why;
  auto text = ReadFileText(path, kMaxSceneFileBytes, why);
  if (!text) throw SceneDataError(path.string() + ": cannot read the animation controller: " + why);
  auto controller = Parse(ParseJsonText(*text, path.string()), name, path.string());
  // Reached only after a successful parse, so a failed load is not remembered and the next call
  // tries the file again.
  cache[name] = controller;
  return controller;
}

}  // namespace zl
