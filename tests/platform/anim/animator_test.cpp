/*
 * Drives an Animator through whole frames of game time and checks what comes out: the current
 * state, the animated node values, the methods called by clip events and the errors logged.
 * Fixture tests parse a controller from inline JSON, set parameters, run frames and then look at
 * the node or at g_events, which AnimReceiver fills. Parameters take effect only when frames run,
 * so the order of set, run and check matters. The remaining tests load a controller by name
 * through scene data, and feed the parser broken controllers to see that each is refused with a
 * message telling where.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "support/scene_error.h"

using namespace zl;

namespace {

// Calls received from clip events, in order. It is shared by all tests of the fixture, so SetUp
// clears it; otherwise counts such as the five rounds of the looping clip would include earlier
// tests' calls.
std::vector<std::string> g_events;

// The target of clip events. Each method leaves one entry, with its argument if it has one, so a
// test can compare the whole sequence of calls at once.
class AnimReceiver : public Component {
  ZL_COMPONENT(AnimReceiver)
 public:
  void Ping() { g_events.push_back("Ping"); }
  void Num(int32_t n) { g_events.push_back("Num " + std::to_string(n)); }
  void Word(const std::string& s) { g_events.push_back("Word " + s); }
  void HideSelf() {
    g_events.push_back("HideSelf");
    node()->SetActive(false);
  }
};
// Clip events find a method by the name given here, so these strings must match the "method"
// values in the JSON. The parameter type also matters: Num is called with an event's "int" and
// Word with its "string".
ZL_REGISTER(AnimReceiver) {
  t.Method("Ping", &AnimReceiver::Ping);
  t.Method("Num", &AnimReceiver::Num);
  t.Method("Word", &AnimReceiver::Word);
  t.Method("HideSelf", &AnimReceiver::HideSelf);
}

// Parse throws SceneDataError on bad data, which BadControllers relies on. "test" is the
// controller name that appears in logged messages, and "test.json" is the place named in parse
// errors.
AnimatorControllerPtr Controller(const char* json) {
  return AnimatorController::Parse(Json::parse(json), "test", "test.json");
}

// Idle <-> On by a bool; Pop by a trigger, back to Idle at its end; Level by an int.
const char* kSwitches = R"({
  "parameters": [{"name": "On", "type": "bool"}, {"name": "Pop", "type": "trigger"},
                 {"name": "level", "type": "int", "default": 0}],
  "layers": [{"name": "Base", "default": "Idle", "states": [
      {"name": "Idle", "transitions": [
        {"to": "On", "when": [{"param": "On", "is": true}]},
        {"to": "Pop", "when": [{"param": "Pop"}]},
        {"to": "High", "when": [{"param": "level", "greater": 2}]}]},
      {"name": "On", "clip": "Grow", "transitions": [{"to": "Idle", "when": [{"param": "On", "is": false}]}]},
      {"name": "Pop", "clip": "Blip", "transitions": [{"to": "Idle", "exit_time": 1}]},
      {"name": "High"}]}],
  "clips": {
    "Grow": {"curves": [{"path": "", "property": "scale", "keys": [{"t": 0, "v": 1}, {"t": 1, "v": 3}]}]},
    "Blip": {"length": 0.2}
  }})";

// The engine is a member, so it exists before SetUp creates the node and outlives the test body.
// The animator starts without a controller; each test gives it one with Use before running frames.
struct AnimatorTest : ::testing::Test {
  Engine engine;
  Node* node = nullptr;
  Animator* anim = nullptr;
  void SetUp() override {
    g_events.clear();
    node = Node::Create("Bar");
    node->AddComponent<AnimReceiver>();
    anim = node->AddComponent<Animator>();
  }
  void Use(const char* json) { anim->SetController(Controller(json)); }
  // Whole frames of game time; 0.05 s each keeps sums exact enough.
  void Run(double seconds) { engine.RunFor(seconds, 0.05f); }
};

}  // namespace

TEST_F(AnimatorTest, BoolMovesBetweenStates) {
  Use(kSwitches);
  EXPECT_EQ(anim->GetCurrentStateName(0), "Idle");
  anim->SetBool("On", true);
  EXPECT_TRUE(anim->GetBool("On"));
  EXPECT_EQ(anim->GetCurrentStateName(0), "Idle");  // states change when the animator runs
  // One frame is enough: the condition is looked at and the state changed within the same update.
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "On"));
  anim->SetBool("On", false);
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
}

TEST_F(AnimatorTest, TriggerIsConsumedAndExitTimeReturns) {
  Use(kSwitches);
  anim->SetTrigger("Pop");
  EXPECT_TRUE(anim->IsTriggerSet("Pop"));
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "Pop"));
  EXPECT_FALSE(anim->IsTriggerSet("Pop"));
  Run(0.1);
  EXPECT_TRUE(anim->IsInState(0, "Pop"));  // 0.15 of 0.2 s played
  // exit_time counts in clip lengths, not seconds: 1 stands for the full 0.2 s of "Blip". With 0.3
  // s run by now, the end has been passed and Idle is back.
  Run(0.15);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
  // A trigger reset before the animator runs is not taken.
  anim->SetTrigger("Pop");
  anim->ResetTrigger("Pop");
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
}

TEST_F(AnimatorTest, IntegerConditions) {
  Use(kSwitches);
  // "greater" is strict: a level of 2 does not pass "greater than 2", while 3 does.
  anim->SetInteger("level", 2);
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
  anim->SetInteger("level", 3);
  EXPECT_EQ(anim->GetInteger("level"), 3);
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "High"));
}

TEST_F(AnimatorTest, ClipFollowsGameTime) {
  Use(kSwitches);
  anim->SetBool("On", true);
  Run(0.5);
  // "Grow" goes from 1 to 3 in one second, so 0.5 s gives 1 + 0.5 * 2 = 2. The frame that takes
  // the transition already counts towards the clip; if it did not, the scale would be 1.9 here.
  EXPECT_NEAR(node->localScale().x, 2.0f, 1e-4f);
  engine.SetTimeScale(0);  // paused game time: nothing moves
  // Twenty frames of 0.05 s make a full second, which would carry the scale to its end value of 3
  // if the clip ignored the time scale.
  for (int i = 0; i < 20; ++i) engine.Frame(0.05f);
  EXPECT_NEAR(node->localScale().x, 2.0f, 1e-4f);
  engine.SetTimeScale(1);
  Run(1.0);
  EXPECT_NEAR(node->localScale().x, 3.0f, 1e-4f);  // holds the last key
}

TEST_F(AnimatorTest, EnablingAgainRestartsTheStatesButKeepsTheParameters) {
  Use(kSwitches);
  anim->SetBool("On", true);
  Run(0.05);
  ASSERT_TRUE(anim->IsInState(0, "On"));
  // No frame runs between these calls and the check for Idle, so the restart has to happen on
  // activation itself. The bool is still true, so the next frame leads back to "On".
  node->SetActive(false);
  node->SetActive(true);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
  EXPECT_TRUE(anim->GetBool("On"));
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "On"));
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersAreReported) {
  Use(kSwitches);
  LogCapture log;
  // A wrong name or type is logged and changes nothing: "On" stays false after SetTrigger, and
  // reading it as an integer gives 0. The capture has to be in place before these calls.
  anim->SetBool("Off", true);
  anim->SetTrigger("On");
  EXPECT_EQ(anim->GetInteger("On"), 0);
  EXPECT_TRUE(log.Contains("controller \"test\" has no parameter \"Off\""));
  EXPECT_TRUE(log.Contains("parameter \"On\" is a bool, not a trigger"));
  EXPECT_TRUE(log.Contains("parameter \"On\" is a bool, not a int"));
  EXPECT_FALSE(anim->GetBool("On"));
  // The controller has a single layer, so index 4 is out of range and gives an empty name.
  EXPECT_EQ(anim->GetCurrentStateName(4), "");
}

TEST_F(AnimatorTest, AnimatesPositionColourFillAndActivation) {
  // Curve paths are relative to the animator's node, so both nodes must be its children under
  // exactly the names "Label" and "Dot". Label has a RectTransform and Dot has none, which covers
  // both ways of applying a position.
  Node* label = Node::Create("Label", node);
  label->AddComponent<RectTransform>();
  auto* img = label->AddComponent<Image>();
  Node* dot = Node::Create("Dot", node);
  dot->SetLocalPosition({0, 0, 7});
  Use(R"({"layers": [{"states": [{"name": "Play", "clip": "All"}]}],
    "clips": {"All": {"curves": [
      {"path": "Label", "property": "position", "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [10, 20]}]},
      {"path": "Label", "property": "color", "keys": [{"t": 0, "v": "#FFFFFF"}, {"t": 1, "v": [1, 0, 0, 0]}]},
      {"path": "Label", "property": "fill", "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 1}]},
      {"path": "Dot", "property": "position", "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [4, 8]}]},
      {"path": "Dot", "property": "active", "keys": [{"t": 0, "v": true}, {"t": 0.4, "v": false}]}]}}})");
  Run(0.5);
  auto* rt = label->GetComponent<RectTransform>();
  EXPECT_NEAR(rt->anchoredPosition.x, 5, 1e-4f);
  EXPECT_NEAR(rt->anchoredPosition.y, 10, 1e-4f);
  EXPECT_EQ(label->localPosition(), Vec3());  // a UI node moves by its anchored position
  // Halfway from white to [1, 0, 0, 0], green and alpha have both gone from 1 to 0.5. "#FFFFFF"
  // has no alpha digits and counts as fully opaque.
  EXPECT_NEAR(img->color.g, 0.5f, 1e-4f);
  EXPECT_NEAR(img->color.a, 0.5f, 1e-4f);
  EXPECT_NEAR(img->fillAmount, 0.5f, 1e-4f);
  EXPECT_NEAR(dot->localPosition().x, 2, 1e-4f);
  EXPECT_NEAR(dot->localPosition().z, 7, 1e-4f);  // two values leave z alone
  EXPECT_FALSE(dot->activeSelf());                // switched at 0.4, not blended
}

TEST_F(AnimatorTest, KeysEaseByRegisteredCurves) {
  // The curve must be registered before Use, because the parser refuses easing names it does not
  // know.
  AnimEasing::Register("TestSquare", [](float u) { return u * u; });
  Use(R"({"layers": [{"states": [{"name": "Play", "clip": "Grow"}]}],
    "clips": {"Grow": {"curves": [{"property": "scale", "keys": [{"t": 0, "v": 0, "ease": "TestSquare"}, {"t": 1, "v": 1}]}]}}})");
  Run(0.5);
  // At half time the curve gives 0.5 * 0.5 = 0.25, where an even blend would give 0.5. The ease
  // belongs to the key that begins the stretch.
  EXPECT_NEAR(node->localScale().x, 0.25f, 1e-4f);
}

TEST_F(AnimatorTest, EventsCallMethodsWithTheirArguments) {
  Use(R"({"layers": [{"states": [{"name": "Play", "clip": "Talk"}]}],
    "clips": {"Talk": {"events": [{"t": 0, "method": "Ping"}, {"t": 0.2, "method": "Num", "int": 3},
                                  {"t": 0.4, "method": "Word", "string": "done"}]}}})");
  // An event at time 0 must not be skipped: it fires in the first frame, although the clip's time
  // has already moved on to 0.05 by the end of it.
  Run(0.05);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Ping"}));
  Run(0.5);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Ping", "Num 3", "Word done"}));
  Run(1);  // a clip that does not loop passes its events once
  EXPECT_EQ(g_events.size(), 3u);
}

TEST_F(AnimatorTest, LoopingClipFiresItsEventsEveryRound) {
  Use(R"({"layers": [{"states": [{"name": "Blink", "clip": "Blink"}]}],
    "clips": {"Blink": {"length": 0.2, "loop": true, "events": [{"t": 0.1, "method": "Ping"}]}}})");
  // One second holds five rounds of 0.2 s, and each passes the event at 0.1 once.
  Run(1.0);
  EXPECT_EQ(g_events.size(), 5u);
}

TEST_F(AnimatorTest, EventThatHidesTheNodeStopsTheAnimator) {
  // Both events are due at the same time, so the first one deactivates the node while the second
  // is still waiting. The animator must notice this between events, or "Ping" would be recorded
  // too.
  Use(R"({"layers": [{"states": [{"name": "Play", "clip": "End"}]}],
    "clips": {"End": {"events": [{"t": 0.1, "method": "HideSelf"}, {"t": 0.1, "method": "Ping"}]}}})");
  Run(0.2);
  EXPECT_EQ(g_events, (std::vector<std::string>{"HideSelf"}));
  EXPECT_FALSE(node->activeSelf());
}

TEST_F(AnimatorTest, MissingReceiversAndNodesAreReportedOnce) {
  LogCapture log;
  Use(R"({"layers": [{"states": [{"name": "Play", "clip": "Odd"}]}],
    "clips": {"Odd": {"length": 0.1, "loop": true, "events": [{"t": 0.05, "method": "Nobody"}, {"t": 0.06, "method": "Num"}],
                      "curves": [{"path": "Ghost", "property": "scale", "keys": [{"t": 0, "v": 2}]},
                                 {"path": "", "property": "color", "keys": [{"t": 0, "v": "#FF0000"}]}]}}})");
  // Ten rounds of 0.1 s meet the same four problems again and again, yet each is logged once: no
  // receiver, wrong kind of argument, missing node, no graphic. The "Num" event carries no "int",
  // so the method is not called at all, rather than called with 0.
  Run(1.0);
  auto errors = log.Texts(LogLevel::Error);
  EXPECT_EQ(errors.size(), 4u);
  EXPECT_TRUE(log.Contains("event \"Nobody\" of clip \"Odd\" has no receiver"));
  EXPECT_TRUE(log.Contains("gives the wrong kind of argument for AnimReceiver"));
  EXPECT_TRUE(log.Contains("missing node \"Ghost\""));
  EXPECT_TRUE(log.Contains("which has no graphic"));
  EXPECT_TRUE(g_events.empty());
}

TEST_F(AnimatorTest, AnyStateTransitionsComeFirstAndDoNotReenter) {
  Use(R"({"parameters": [{"name": "Hit", "type": "trigger"}, {"name": "Hold", "type": "bool"}],
    "layers": [{"default": "A", "any_state": [{"to": "Hurt", "when": [{"param": "Hit"}]},
                                              {"to": "B", "when": [{"param": "Hold", "is": true}]}],
                "states": [{"name": "A", "transitions": [{"to": "C"}]}, {"name": "B"}, {"name": "C"},
                           {"name": "Hurt", "clip": "Hurt"}]}],
    "clips": {"Hurt": {"events": [{"t": 0, "method": "Ping"}]}}})");
  // State "A" has an unconditional transition to "C". It would win in this frame if the state's
  // own transitions were tried before those of any_state.
  anim->SetTrigger("Hit");
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "Hurt"));
  anim->SetBool("Hold", true);
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "B"));
  Run(0.05);
  EXPECT_TRUE(anim->IsInState(0, "B"));  // not taken again into itself
  // A single "Ping" shows that "Hurt" was entered once, its trigger having been used up on the way
  // in.
  EXPECT_EQ(g_events, (std::vector<std::string>{"Ping"}));
}

TEST_F(AnimatorTest, LayersRunSideBySide) {
  Use(R"({"parameters": [{"name": "Add", "type": "trigger"}, {"name": "Empty", "type": "bool"}],
    "layers": [{"name": "Blink", "states": [{"name": "Idle", "transitions": [{"to": "Empty", "when": [{"param": "Empty", "is": true}]}]},
                                           {"name": "Empty"}]},
               {"name": "Pulse", "states": [{"name": "Idle", "transitions": [{"to": "Pulse", "when": [{"param": "Add"}]}]},
                                           {"name": "Pulse"}]}]})");
  // Parameters belong to the animator, not to a layer, and both layers react in the same frame.
  // State names need to be unique only within a layer, so each can have its own "Idle".
  anim->SetTrigger("Add");
  anim->SetBool("Empty", true);
  Run(0.05);
  EXPECT_EQ(anim->layerCount(), 2);
  EXPECT_TRUE(anim->IsInState(0, "Empty"));
  EXPECT_TRUE(anim->IsInState(1, "Pulse"));
}

TEST(AnimatorSceneData, ControllerIsLoadedByName) {
  Engine engine;
  // The controller is given by name and looked up among the animation data files, so this test
  // needs one called "Fade" there.
  auto roots =
      LoadSceneText(R"({"nodes": [{"name": "FadePanel", "components": [{"type": "Animator", "controller": "Fade"}],
                                            "children": [{"name": "Panel", "components": [{"type": "Image"}]}]}]})",
                    "fade.json");
  auto* anim = roots[0]->GetComponent<Animator>();
  ASSERT_NE(anim->controller, nullptr);
  EXPECT_EQ(anim->controller->name, "Fade");
  EXPECT_EQ(anim->GetInteger("anim_num"), 0);
  // A copy shares the controller.
  Node* copy = Instantiate(roots[0], nullptr);
  // Pointers are compared, not contents: instantiating must not parse or clone the controller
  // again.
  EXPECT_EQ(copy->GetComponent<Animator>()->controller, anim->controller);
}

TEST(AnimatorSceneData, UnknownControllerNamesTheNodeAndField) {
  Engine engine;
  {
    std::string m = testing_support::SceneLoadError(
        R"({"nodes": [{"name": "Hole", "components": [{"type": "Animator", "controller": "NoSuch"}]}]})", "hole.json");
    // The pieces are looked for one by one, so the wording between them may change as long as
    // file, node, field and the path that was tried are all named.
    EXPECT_NE(m.find("hole.json: node \"Hole\""), std::string::npos) << m;
    EXPECT_NE(m.find("field \"controller\""), std::string::npos) << m;
    EXPECT_NE(m.find("animations/NoSuch.json: no such animation controller"), std::string::npos) << m;
  }
}

// One refused controller. The name becomes part of the gtest test name, so it must be unique and
// made of letters and digits; the fragment is the part of the message that tells this mistake from
// the others.
struct BadController {
  const char* name;
  const char* json;
  const char* fragment;
};

class BadControllers : public ::testing::TestWithParam<BadController> {};

// Reaching FAIL means the parser accepted the data. Only SceneDataError is caught, so an exception
// of another type fails the test as well.
TEST_P(BadControllers, AreRejectedWithTheirPlace) {
  try {
    Controller(GetParam().json);
    FAIL() << "parsed";
  } catch (const SceneDataError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("test.json"), std::string::npos) << m;
    EXPECT_NE(m.find(GetParam().fragment), std::string::npos) << m;
  }
}

// Each case holds a single mistake in otherwise valid data, so the expected fragment can come from
// that mistake alone. In the curve and "ShortLength" cases no state plays clip "C", which shows
// that clips are checked even when unused. "ShortLength" declares 0.5 s but has an event at 1 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadControllers,
    ::testing::Values(
        BadController{"NoLayers", R"({"parameters": []})", "missing \"layers\""},
        BadController{"UnknownState", R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B"}]}]}]})",
                      "layers[0].states[0].transitions[0].to: no state \"B\""},
        BadController{
            "UnknownParameter",
            R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "when": [{"param": "x"}]}]}]}]})",
            "no parameter \"x\""},
        BadController{"BoolWithoutIs", R"({"parameters": [{"name": "b", "type": "bool"}],
            "layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "when": [{"param": "b"}]}]}]}]})",
                      "needs \"is\""},
        BadController{"TriggerWithComparison", R"({"parameters": [{"name": "t", "type": "trigger"}],
            "layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "when": [{"param": "t", "equals": 1}]}]}]}]})",
                      "takes no comparison"},
        BadController{"UnknownParameterType",
                      R"({"parameters": [{"name": "f", "type": "float"}], "layers": [{"states": [{"name": "A"}]}]})",
                      "unknown parameter type \"float\""},
        BadController{"UnknownClip", R"({"layers": [{"states": [{"name": "A", "clip": "Z"}]}]})", "no clip \"Z\""},
        BadController{"UnknownProperty", R"({"layers": [{"states": [{"name": "A"}]}],
            "clips": {"C": {"curves": [{"property": "rotation", "keys": [{"t": 0, "v": 1}]}]}}})",
                      "unknown property \"rotation\""},
        BadController{"KeysOutOfOrder", R"({"layers": [{"states": [{"name": "A"}]}],
            "clips": {"C": {"curves": [{"property": "fill", "keys": [{"t": 1, "v": 1}, {"t": 0, "v": 0}]}]}}})",
                      "keys must come in order of time"},
        BadController{"UnknownEase", R"({"layers": [{"states": [{"name": "A"}]}],
            "clips": {"C": {"curves": [{"property": "fill", "keys": [{"t": 0, "v": 1, "ease": "Wobble"}]}]}}})",
                      "unknown easing curve \"Wobble\""},
        BadController{"BadColour", R"({"layers": [{"states": [{"name": "A"}]}],
            "clips": {"C": {"curves": [{"property": "color", "keys": [{"t": 0, "v": "#12"}]}]}}})",
                      "bad colour"},
        BadController{"MixedValueSizes", R"({"layers": [{"states": [{"name": "A"}]}],
            "clips": {"C": {"curves": [{"property": "position", "keys": [{"t": 0, "v": [1, 2]}, {"t": 1, "v": [1, 2, 3]}]}]}}})",
                      "same number of values"},
        BadController{"ShortLength", R"({"layers": [{"states": [{"name": "A"}]}],
            "clips": {"C": {"length": 0.5, "events": [{"t": 1, "method": "M"}]}}})",
                      "shorter than the clip's last key or event"},
        BadController{"DuplicateState", R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})",
                      "a second state \"A\""},
        BadController{"UnknownKey", R"({"layers": [{"states": [{"name": "A", "loop": true}]}]})",
                      "states[0].loop: unknown key"},
        BadController{"BadDefault", R"({"layers": [{"default": "Q", "states": [{"name": "A"}]}]})", "no state \"Q\""}),
    [](const auto& info) { return std::string(info.param.name); });
