/*
 * Takes a fade panel through its life: the activation on load that prepares and hides it, a later
 * one that starts the animation chosen by mode_, and the end that clears the mode and hides the
 * node again. Fade sets the Animator's integer anim_num, the clip changes the image's alpha, and
 * an event in the clip ends the fade. The last tests cover AnimCallbackEvent, which passes numbers
 * to a callback of its own component and commands to one callback shared by all components.
 */
#include "ui/Fade.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "ui/AnimCallbackEvent.h"

using namespace zl;

namespace {

// The image starts at alpha 0, so the darkening can be read straight from color.a.
const char* kPanel = R"({"nodes": [{"name": "FadePanel", "components": [
    {"type": "Animator", "controller": "Fade"}, {"type": "Fade", "mode_": "FADE_OUTIN"}],
  "children": [{"name": "Panel", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]}]}]})";

struct FadeTest : ::testing::Test {
  Engine engine;
  Node* panel = nullptr;
  Fade* fade = nullptr;
  Animator* anim = nullptr;
  // Loading already activates the panel once, and that activation hides it. The tests therefore
  // start with an inactive panel, and their first SetActive(true) is its second activation.
  void SetUp() override {
    panel = LoadSceneText(kPanel, "fade.json")[0];
    fade = panel->GetComponent<Fade>();
    anim = panel->GetComponent<Animator>();
  }
  // Advances in steps of 0.02 s, so Run(0.3) is about 15 frames.
  void Run(double s) { engine.RunFor(s, 0.02f); }
};

}  // namespace

TEST_F(FadeTest, FirstActivationOnlyPreparesAndHides) {
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(fade->GetFadeImage(), panel->Find("Panel")->GetComponent<Image>());
  EXPECT_EQ(fade->GetAnimator(), anim);
  EXPECT_EQ(anim->GetInteger("anim_num"), 0);  // untouched, though the mode is FADE_OUTIN
  EXPECT_EQ(fade->mode_, Fade::FADE_TYPE::FADE_OUTIN);
  // Hiding after the preparation does not count as the end of a fade.
  EXPECT_FALSE(fade->IsEnd());
}

TEST_F(FadeTest, ActivationPlaysTheFadeAndEndAnimResetsIt) {
  panel->SetActive(true);
  EXPECT_EQ(anim->GetInteger("anim_num"), 3);
  EXPECT_FALSE(fade->IsEnd());
  // Called directly, in place of the clip's event, so no frame has to run.
  fade->EndAnim();
  EXPECT_EQ(anim->GetInteger("anim_num"), 0);
  EXPECT_TRUE(fade->IsEnd());
  EXPECT_EQ(fade->mode_, Fade::FADE_TYPE::NONE);
  EXPECT_FALSE(panel->activeSelf());
  // Shown again without a new mode: it stays up and plays nothing.
  panel->SetActive(true);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(anim->GetInteger("anim_num"), 0);
  EXPECT_TRUE(fade->IsEnd());
}

TEST_F(FadeTest, TheClipDarkensThePanelAndItsEventEndsTheFade) {
  auto* image = panel->Find("Panel")->GetComponent<Image>();
  // Has to be set before the activation, which is when the mode is turned into an animation. It
  // replaces the FADE_OUTIN of the scene data.
  fade->mode_ = Fade::FADE_TYPE::FADE_OUT;
  panel->SetActive(true);
  // Stops partway through the clip, hence the loose bounds on alpha. The second run brings the
  // total to 0.6 s, by which time the event has ended the fade.
  Run(0.3);
  EXPECT_TRUE(anim->IsInState(0, "FadeOut"));
  EXPECT_GT(image->color.a, 0.2f);
  EXPECT_LT(image->color.a, 0.9f);
  EXPECT_TRUE(panel->activeSelf());
  Run(0.3);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);  // fully dark when it ended
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(fade->IsEnd());
  EXPECT_EQ(fade->mode_, Fade::FADE_TYPE::NONE);
}

TEST_F(FadeTest, FadeOutThenInTakesItsTime) {
  auto* image = panel->Find("Panel")->GetComponent<Image>();
  panel->SetActive(true);  // FADE_OUTIN from the scene data
  Run(0.8);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);  // held dark in the middle
  EXPECT_TRUE(panel->activeSelf());
  // 1.6 s in total: the panel has gone dark, cleared again and been hidden by the end of the fade.
  Run(0.8);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FLOAT_EQ(image->color.a, 0.0f);
  EXPECT_TRUE(fade->IsEnd());
}

TEST_F(FadeTest, ChangeEndSetsTheFlag) {
  fade->ChangeEnd(true);
  EXPECT_TRUE(fade->IsEnd());
  fade->ChangeEnd(false);
  EXPECT_FALSE(fade->IsEnd());
}

// With no "Panel" child to supply the image, the preparation cannot complete, so a later
// activation hides the node just as the first did, even with a mode set.
TEST(FadeParts, PanelWithoutItsImageHidesOnEveryActivation) {
  Engine engine;
  Node* n = Node::Create("FadePanel");
  auto* fade = n->AddComponent<Fade>();
  fade->mode_ = Fade::FADE_TYPE::FADE_IN;
  EXPECT_FALSE(n->activeSelf());
  n->SetActive(true);
  EXPECT_FALSE(n->activeSelf());
  EXPECT_FALSE(fade->IsEnd());
}

TEST(FadeParts, PanelWithoutAnAnimatorReportsInsteadOfCrashing) {
  Engine engine;
  Node* n = Node::Create("FadePanel");
  // Inactive while it is put together, so that adding Fade is not yet its first activation and the
  // image is in place when that comes.
  n->SetActive(false);
  Node::Create("Panel", n)->AddComponent<Image>();
  auto* fade = n->AddComponent<Fade>();
  fade->mode_ = Fade::FADE_TYPE::FADE_IN;
  n->SetActive(true);  // first: prepares and hides
  // Capturing starts after the preparing activation, so the message must come from the one that
  // tries to play.
  LogCapture log;
  n->SetActive(true);
  EXPECT_TRUE(log.Contains("has no Animator"));
  fade->EndAnim();
  EXPECT_TRUE(fade->IsEnd());
  EXPECT_FALSE(n->activeSelf());
}

TEST(AnimCallbackEvents, EventsReachTheirOwnCallbackCommandsTheSharedOne) {
  Engine engine;
  auto* a = Node::Create("A")->AddComponent<AnimCallbackEvent>();
  auto* b = Node::Create("B")->AddComponent<AnimCallbackEvent>();
  a->CallEvent(1);  // the do-nothing defaults: harmless
  a->CallCommand("x");
  std::vector<std::string> got;
  a->SetCallback([&](int32_t n) { got.push_back("a" + std::to_string(n)); });
  b->SetCallback([&](int32_t n) { got.push_back("b" + std::to_string(n)); });
  AnimCallbackEvent::callback_cmd = [&](const std::string& cmd) { got.push_back("cmd " + cmd); };
  a->CallEvent(3);
  b->CallCommand("open");
  a->CallCommand("close");
  EXPECT_EQ(got, (std::vector<std::string>{"a3", "cmd open", "cmd close"}));
  a->SetCallback(nullptr);  // an empty callback is harmless too
  a->CallEvent(4);
  // The callback is static and outlives the test, while the lambda refers to the local list, so it
  // is put back before that list goes away.
  AnimCallbackEvent::callback_cmd = zl::kDoNothing;
}

TEST(AnimCallbackEvents, CloseSelfHidesOnlyItsNode) {
  Engine engine;
  Node* parent = Node::Create("Popup");
  Node* child = Node::Create("Effect", parent);
  Node* sibling = Node::Create("Other", parent);
  child->AddComponent<AnimCallbackEvent>()->CloseSelf();
  EXPECT_FALSE(child->activeSelf());
  EXPECT_TRUE(parent->activeSelf());
  EXPECT_TRUE(sibling->activeSelf());
}

TEST(AnimCallbackEvents, AnimationEventsCallThemByName) {
  Engine engine;
  auto roots = LoadSceneText(
      R"({"nodes": [{"name": "Effect", "components": [{"type": "AnimCallbackEvent"}, {"type": "Animator"}]}]})",
      "effect.json");
  auto* relay = roots[0]->GetComponent<AnimCallbackEvent>();
  int32_t got = 0;
  std::string cmd;
  relay->SetCallback([&](int32_t n) { got = n; });
  AnimCallbackEvent::callback_cmd = [&](const std::string& c) { cmd = c; };
  // Each event names its method; the argument comes from "int" or "string", and CloseSelf takes
  // none. CloseSelf is timed last because it deactivates the node the Animator sits on.
  roots[0]->GetComponent<Animator>()->SetController(AnimatorController::Parse(Json::parse(R"({
      "layers": [{"states": [{"name": "Play", "clip": "Play"}]}],
      "clips": {"Play": {"events": [{"t": 0.1, "method": "CallEvent", "int": 7}, {"t": 0.2, "method": "CallCommand", "string": "next"},
                                    {"t": 0.3, "method": "CloseSelf"}]}}})"),
                                                                              "effect", "effect.json"));
  // 0.5 s runs past all three events, at 0.1, 0.2 and 0.3 s.
  engine.RunFor(0.5, 0.02f);
  EXPECT_EQ(got, 7);
  EXPECT_EQ(cmd, "next");
  EXPECT_FALSE(roots[0]->activeSelf());
  AnimCallbackEvent::callback_cmd = zl::kDoNothing;
}
