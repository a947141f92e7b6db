/*
 * Checks animation controllers in two ways: by looking up their parameters and states by name, and
 * by playing some of them on small node trees. The played tests set a parameter, let the engine
 * run for a chosen time, then read the animator's state together with the colour, scale or active
 * flag of the nodes. Timing therefore matters: each wait is chosen to land inside an effect or
 * after its end.
 */
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

using namespace zl;

namespace {

struct ControllerCase {
  const char* controller;
  std::vector<std::pair<const char*, AnimParamType>> parameters;
  std::vector<const char*> layer0_states;
};

class AnimationAssets : public ::testing::TestWithParam<ControllerCase> {};

}  // namespace

// Every parameter the game drives has a controller that offers it.
TEST_P(AnimationAssets, OfferTheParametersAndStatesTheGameUses) {
  const ControllerCase& c = GetParam();
  auto controller = AnimatorController::Load(c.controller);
  for (const auto& [name, type] : c.parameters) {
    int i = controller->FindParameter(name);
    // Stops here on a negative result, since the next line uses it as an index.
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(controller->parameters[i].type, type) << name;
  }
  // Looks in layer 0 only. EnergyBar's AddEnergy state plays on layer 1, so its case lists just
  // EmptyEnergy.
  for (const char* state : c.layer0_states) EXPECT_GE(controller->FindState(0, state), 0) << state;
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, AnimationAssets,
    ::testing::Values(ControllerCase{"EmergencyTime", {{"EmergencyTime", AnimParamType::Bool}}, {"EmergencyTime"}},
                      ControllerCase{"GradeUp", {{"GradeUp", AnimParamType::Trigger}}, {"GradeUp"}},
                      ControllerCase{"Refused", {{"Refused", AnimParamType::Trigger}}, {"Refused"}},
                      ControllerCase{"EnergyBar",
                                     {{"AddEnergy", AnimParamType::Trigger}, {"EmptyEnergy", AnimParamType::Bool}},
                                     {"EmptyEnergy"}},
                      ControllerCase{"Fade", {{"anim_num", AnimParamType::Int}}, {"FadeIn", "FadeOut", "FadeOutIn"}}),
    [](const auto& info) { return std::string(info.param.controller); });

namespace {
struct PlayTest : ::testing::Test {
  Engine engine;
  void Run(double s) { engine.RunFor(s, 0.02f); }
};
}  // namespace

TEST_F(PlayTest, HoleAlarmPulsesTheCountdownRedUntilSwitchedOff) {
  Node* hole = Node::Create("Hole");
  auto* anim = hole->AddComponent<Animator>();
  anim->SetController(AnimatorController::Load("EmergencyTime"));
  // The animator is never handed the label; it has to reach it through this tree below its own
  // node.
  Node* scale = Node::Create("Scale", hole);
  Node* canvas = Node::Create("TimeCanvas", scale);
  Node* label_node = Node::Create("TMP_Time", canvas);
  auto* label = label_node->AddComponent<RichText>();
  Run(0.1);
  // The resting colour, taken before the alarm, is what the end of the test expects back.
  EXPECT_EQ(label->color, Color::White());
  anim->SetBool("EmergencyTime", true);
  Run(0.1);
  EXPECT_EQ(anim->GetCurrentStateName(0), "EmergencyTime");
  EXPECT_GT(label->color.r, 0.9f);
  // Red stays high while green drops, which tells a red tint from a mere dimming.
  EXPECT_LT(label->color.g, 0.6f);
  EXPECT_GT(label_node->localScale().x, 1.0f);
  anim->SetBool("EmergencyTime", false);
  // Switching the flag off must bring back colour and scale as well as the state, or the label
  // would stay tinted or enlarged.
  Run(0.1);
  EXPECT_EQ(anim->GetCurrentStateName(0), "Normal");
  EXPECT_EQ(label->color, Color::White());
  EXPECT_FLOAT_EQ(label_node->localScale().x, 1.0f);
}

TEST_F(PlayTest, LevelLabelPopsOnGradeUpAndSettles) {
  Node* label_node = Node::Create("TMP_Context");
  label_node->AddComponent<RichText>();
  auto* anim = label_node->AddComponent<Animator>();
  anim->SetController(AnimatorController::Load("GradeUp"));
  anim->SetTrigger("GradeUp");
  Run(0.12);
  EXPECT_GT(label_node->localScale().x, 1.2f);
  anim->SetTrigger("GradeUp");  // a second purchase restarts the pop
  Run(0.04);
  EXPECT_TRUE(anim->IsInState(0, "GradeUp"));
  // By now 0.16 seconds have passed since the first trigger. A pop that had simply run on would be
  // well past 0.05, so a smaller state time proves the restart.
  EXPECT_LT(anim->GetCurrentStateTime(0), 0.05f);
  Run(1.0);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
  EXPECT_FLOAT_EQ(label_node->localScale().x, 1.0f);
}

TEST_F(PlayTest, EnergyBarPulsesOnAddAndBlinksWhenEmpty) {
  Node* back = Node::Create("EnergyBarBack");
  auto* anim = back->AddComponent<Animator>();
  anim->SetController(AnimatorController::Load("EnergyBar"));
  Node* bar = Node::Create("EnergyBar", back);
  bar->AddComponent<Image>();

  anim->SetTrigger("AddEnergy");
  Run(0.08);
  // The pulse runs on layer 1 and scales the back node, apart from the blink on layer 0, which
  // toggles the child bar.
  EXPECT_TRUE(anim->IsInState(1, "AddEnergy"));
  EXPECT_GT(back->localScale().x, 1.05f);
  Run(0.5);
  EXPECT_FLOAT_EQ(back->localScale().x, 1.0f);

  anim->SetBool("EmptyEnergy", true);
  // Counts both kinds of frame over 50 frames of 0.02 seconds. Each must exceed 15, so the bar is
  // hidden for 16 to 34 of them; one stuck on or off would give 0 and 50.
  int hidden_frames = 0, shown_frames = 0;
  for (int i = 0; i < 50; ++i) {  // one second
    engine.Frame(0.02f);
    (bar->activeSelf() ? shown_frames : hidden_frames)++;
  }
  EXPECT_TRUE(anim->IsInState(0, "EmptyEnergy"));
  EXPECT_GT(hidden_frames, 15);
  EXPECT_GT(shown_frames, 15);
  anim->SetBool("EmptyEnergy", false);
  Run(0.04);
  EXPECT_TRUE(anim->IsInState(0, "Idle"));
  // The flag may go off during a hidden phase, so the return to Idle has to show the bar again.
  EXPECT_TRUE(bar->activeSelf());
}
