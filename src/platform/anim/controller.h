#pragma once
// Animation controllers, loaded from assets/animations/NAME.json:
//
// {"parameters": [{"name": "EmptyEnergy", "type": "bool"},          bool, int or trigger;
//                 {"name": "anim_num", "type": "int", "default": 0}],  "default" optional
//  "layers": [{"name": "Base", "default": "Idle",                  the state a layer starts in
//              "states": [{"name": "Idle", "clip": "Still", "speed": 1,   clip and speed optional
//                          "transitions": [{"to": "Blink", "when": [{"param": "EmptyEnergy", "is": true}]}]},
//                         {"name": "Blink", "clip": "Blink",
//                          "transitions": [{"to": "Idle", "when": [{"param": "EmptyEnergy", "is": false}]}]}],
//              "any_state": [ ...transitions checked before the current state's... ]}],
//  "clips": {"Blink": {"length": 0.6, "loop": true,                length defaults to the last key or event
//            "curves": [{"path": "EnergyBar", "property": "color",   path relative to the animated node ("" itself)
//                        "keys": [{"t": 0, "v": "#FFFFFF", "ease": "InOutSine"}, {"t": 0.3, "v": [1, 0, 0, 1]}]}],
//            "events": [{"t": 0.6, "method": "EndAnim"}, {"t": 0.3, "method": "CallEvent", "int": 2}]}}}
//
// Conditions: {"param": P} for a trigger (consumed when its transition is taken); {"param": P,
// "is": true|false} for a bool; {"param": P, "equals" | "not_equals" | "greater" | "less": N}
// for an int. A transition with "exit_time": X (in clip lengths, 1 = the end) also waits until
// the state has played that far; one with no conditions and no exit time is taken at once.
// Any-state transitions do not re-enter the current state unless "can_self": true.
// Properties: "scale" (a number or [x, y(, z)]), "position" ([x, y(, z)]: anchoredPosition on a
// UI node, else the local position), "color" ([r, g, b(, a)] or "#RRGGBB(AA)", of the node's
// Graphic), "fill" (an Image's fill amount), "active" (true or false, switched, not blended).
// A key's "ease" shapes the way to the next key (default "Linear"); the names are those
// registered with AnimEasing (the game registers its easing curves).
// Events call the named method on every component of the animated node that has it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/fields.h"

namespace zl {

// Easing curves by name: progress 0..1 to eased progress (0 at 0, 1 at 1).
class AnimEasing {
 public:
  using Curve = std::function<float(float)>;
  static void Register(const std::string& name, Curve curve);
  static const Curve* Find(std::string_view name);
};

enum class AnimParamType { Bool, Int, Trigger };

struct AnimParam {
  std::string name;
  AnimParamType type = AnimParamType::Bool;
  int32_t default_value = 0;
};

struct AnimCondition {
  enum class Op { IsTrue, IsFalse, Equals, NotEquals, Greater, Less, Trigger };
  int param = -1;
  Op op = Op::Trigger;
  int32_t value = 0;
};

struct AnimTransition {
  int to = -1;
  std::vector<AnimCondition> conditions;
  bool has_exit_time = false;
  float exit_time = 1;
  bool can_self = false;  // any-state transitions only
};

struct AnimState {
  std::string name;
  int clip = -1;
  float speed = 1;
  std::vector<AnimTransition> transitions;
};

struct AnimLayer {
  std::string name;
  int default_state = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> any_state;
};

enum class AnimProperty { Scale, Position, Color, Fill, Active };

struct AnimKey {
  float time = 0;
  std::array<float, 4> value{};
  AnimEasing::Curve ease;  // towards the next key
};

struct AnimCurve {
  std::string path;
  AnimProperty property = AnimProperty::Scale;
  int components = 1;  // how many of a key's values are given
  std::vector<AnimKey> keys;
  // The value at clip time `t` (the keys' first or last value outside them).
  std::array<float, 4> Sample(float t) const;
};

struct AnimEvent {
  float time = 0;
  std::string method;
  MethodArg arg;
};

struct AnimClip {
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<AnimCurve> curves;
  std::vector<AnimEvent> events;
};

class AnimatorController {
 public:
  // assets/animations/NAME.json, read once and shared. Throws SceneDataError naming the file
  // and the place in it.
  static std::shared_ptr<const AnimatorController> Load(const std::string& name);
  static std::shared_ptr<const AnimatorController> Parse(const Json& doc, const std::string& name,
                                                         const std::string& file_label);

  int FindParameter(std::string_view name) const;
  int FindState(int layer, std::string_view name) const;

  std::string name;
  std::vector<AnimParam> parameters;
  std::vector<AnimLayer> layers;
  std::vector<AnimClip> clips;
};

}  // namespace zl
