#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hole/HoleAction.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/ui/text.h"
#include "support/game_world.h"
#include "sweep/EdgeCollision.h"

using testing_support::GameWorld;

namespace {
// Counts the node itself as well as everything below it. A node waiting to be destroyed is still
// in the tree, so it is left out, though its children are still visited.
int CountTagged(const zl::Node* n, const char* tag) {
  int c = n->CompareTag(tag) && !n->IsDestroyPending() ? 1 : 0;
  for (const auto& ch : n->children()) c += CountTagged(ch.get(), tag);
  return c;
}
}  // namespace

TEST(StageCreate, EmptyStoreGivesLevelOneFifteenSecondsAndThirtyEnergy) {
  GameWorld w;
  EXPECT_TRUE(w.hole()->isCreated());
  EXPECT_TRUE(w.sweep()->isCreated());
  EXPECT_EQ(w.hole()->get_money_, 0);
  EXPECT_EQ(w.hole()->timer_level_, 1);
  EXPECT_EQ(w.hole()->size_level_, 1);
  EXPECT_EQ(w.hole()->speed_level_, 1);
  EXPECT_FLOAT_EQ(w.hole()->time, 15);
  // On the Sweep kind this loads the energy from the store; with no stored value it falls back to
  // 30.
  w.sweep()->SetEnergy();
  EXPECT_FLOAT_EQ(w.sweep()->remaining_energy(), 30);
  // The Sweep camera stays off while the Hole part plays.
  EXPECT_FALSE(w.Find("GameSweep/GameView/Camera")->activeSelf());
}

// The second call names another stage and the third the same one. Comparing the hole's pointer as
// well as the child count catches a rebuild that happens to end with as many children.
TEST(StageCreate, ASecondCreateBuildsNothing) {
  GameWorld w;
  int children = w.hole()->node()->childCount();
  zl::Node* hole = w.hole()->hole_clone();
  w.hole()->Create(1);
  w.hole()->Create(0);
  EXPECT_EQ(w.hole()->node()->childCount(), children);
  EXPECT_EQ(w.hole()->hole_clone(), hole);
}

TEST(StageCreate, StoredLevelsShapeTheBuildAndEveryReset) {
  GameWorld w(false);
  w.store.SetInt("TimerLevel", 4);
  w.store.SetInt("SizeLevel", 3);
  w.Frames(5);
  // Level 1 gives 15 seconds and each level above it one more: 15 + 3 = 18 at level 4.
  EXPECT_FLOAT_EQ(w.hole()->time, 18);
  zl::Node* zoom = w.Find("GameHole/GameView/Camera/Center/Rot/Zoom");
  w.hole()->Init();
  EXPECT_FLOAT_EQ(w.hole()->time, 18);
  EXPECT_NEAR(zoom->localPosition().z, -6.6f, 1e-5);
  // The level changes in the store alone, so the camera returns to 0 only if Init reads the store
  // again instead of keeping the level from the build.
  w.store.SetInt("SizeLevel", 1);
  w.hole()->Init();
  EXPECT_NEAR(zoom->localPosition().z, 0, 1e-6);
}

TEST(StageCreate, SweepFloorLeavesAreasNinetyFourAndNinetyFiveBare) {
  GameWorld w;
  zl::Node* floor = nullptr;
  for (const auto& c : w.sweep()->node()->children())
    if (c->name() == "LawnFloor") floor = c.get();
  ASSERT_NE(floor, nullptr);
  ASSERT_GE(floor->childCount(), 96);
  for (int i = 0; i < floor->childCount(); ++i) {
    zl::Node* area = floor->GetChild(i);
    bool grass = false;
    for (const auto& spot : area->children()) grass = grass || CountTagged(spot.get(), "Grass") > 0;
    if (i == 94 || i == 95 || area->childCount() == 0)
      EXPECT_FALSE(grass) << "area " << i;
    else
      EXPECT_TRUE(grass) << "area " << i;
    // The stage generator lays the flower beds out at the two areas the controller skips.
    EXPECT_EQ(area->Find("Bed") != nullptr, i == 94 || i == 95) << "area " << i;
  }
  // A tuft stands at its spot's place, at the floor's height.
  zl::Node* spot = floor->GetChild(0)->GetChild(0);
  zl::Node* tuft = nullptr;
  for (const auto& c : spot->children())
    if (c->CompareTag("Grass")) tuft = c.get();
  ASSERT_NE(tuft, nullptr);
  EXPECT_NEAR(tuft->position().x, spot->position().x, 1e-4);
  EXPECT_NEAR(tuft->position().y, floor->position().y, 1e-4);
}

TEST(StageCreate, AnIndexOutsideTheStagesIsRejected) {
  GameWorld w(false);
  // Must be in place before the first refused start, or that start's message is missed.
  zl::LogCapture log;
  w.app()->StartGameDevelopStage(7, "GameHole");
  EXPECT_FALSE(w.hole()->isCreated());
  EXPECT_EQ(w.hole()->hole_clone(), nullptr);
  EXPECT_TRUE(log.Contains("No Hole stage 7"));
  // Gives the controller its GameHole directly, so that the next call reaches the controller's own
  // range check without passing through the app.
  w.hole()->SetGameHole(w.Find("GameHole")->GetComponent<GameHole>());
  w.hole()->Create(7);  // the controller refuses it on its own too
  EXPECT_FALSE(w.hole()->isCreated());
  EXPECT_TRUE(log.Contains("no Hole stage 7"));
  w.app()->StartGameDevelopStage(-3, "GameSweep");  // a negative index keeps the view's 0
  EXPECT_TRUE(w.sweep()->isCreated());
}

TEST(StageCreate, ADeveloperStageBuildsItsOwnSetButTheResetUsesTheFirst) {
  GameWorld w(false);
  w.app()->StartGameDevelopStage(1, "GameHole");
  ASSERT_TRUE(w.hole()->isCreated());
  int stage1 = w.hole()->fall_obj()->childCount();
  w.hole()->Init();
  // Lets a frame pass before the recount, because destroyed nodes can stay among the children for
  // a while.
  w.Frames(1);
  int after = w.hole()->fall_obj()->childCount();
  zl::Node* first_set = zl::Instantiate(zl::TemplateLibrary::Of(w.engine).Get("FallObjects_0"), nullptr);
  EXPECT_EQ(after, first_set->childCount());
  // Guards the test itself: if both sets had the same number of objects, the count could not tell
  // which one the reset used.
  EXPECT_NE(stage1, after);
}

// Every reset puts out a whole set as the template lays it out, whatever play did to the last
// one: the copy made ahead in a quiet frame, or one made at once when two resets come in a frame.
TEST(StageCreate, EveryResetPutsOutAFreshSetAsTheTemplateLaysItOut) {
  GameWorld w;
  w.Frames(2);
  const zl::Node* layout = zl::TemplateLibrary::Of(w.engine).Get("FallObjects_0").root();
  ASSERT_NE(layout, nullptr);
  ASSERT_GT(layout->childCount(), 2);
  struct Case {
    const char* what;
    int frames_before;
  } cases[] = {{"after a frame of play", 1}, {"after several frames", 5}, {"again in the same frame", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.Frames(c.frames_before);
    zl::Node* old = w.hole()->fall_obj();
    ASSERT_NE(old, nullptr);
    old->GetChild(0)->SetLocalPosition({50, -3, 50});  // as if swallowed
    zl::DestroyImmediate(old->GetChild(1));
    w.hole()->Init();
    zl::Node* set = w.hole()->fall_obj();
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set, old);
    EXPECT_TRUE(set->activeInHierarchy());
    ASSERT_EQ(set->childCount(), layout->childCount());
    for (int i = 0; i < set->childCount(); ++i) {
      EXPECT_EQ(set->GetChild(i)->name(), layout->GetChild(i)->name()) << i;
      EXPECT_EQ(set->GetChild(i)->localPosition(), layout->GetChild(i)->localPosition()) << i;
    }
  }
}

// The 500 in the reports is the size of a full bar, not a limit: 450 + 100 is reported as 550.
// SetEnergy on the Hole kind goes back to 0, where the Sweep kind loads from the store.
TEST(StageCounters, EnergyHasNoUpperBoundAndTheHoleKindClearsIt) {
  GameWorld w;
  std::vector<std::pair<float, float>> reports;
  w.hole()->SetCallBackEnergy([&](float a, float b) { reports.emplace_back(a, b); });
  w.hole()->AddEnergy(450);
  w.hole()->AddEnergy(100);
  EXPECT_EQ(reports.back(), std::make_pair(550.0f, 500.0f));
  w.hole()->SetEnergy();
  EXPECT_EQ(reports.back(), std::make_pair(0.0f, 500.0f));
  EXPECT_FLOAT_EQ(w.hole()->energy(), 0);
}

TEST(StageCounters, CoinsReachTheStoreOnEveryFifthTuft) {
  GameWorld w;
  std::vector<int> reports;
  w.sweep()->SetCallBackMoney([&](int m) { reports.push_back(m); });
  for (int i = 0; i < 4; ++i) w.sweep()->AddMoney(false);
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(w.store.HasKey("Money"));
  // The flag marks the fifth tuft. It, not the running count, makes the controller report and
  // store the total.
  w.sweep()->AddMoney(true);
  EXPECT_EQ(reports, (std::vector<int>{5}));
  EXPECT_EQ(w.store.GetInt("Money"), 5);
}

TEST(StageCounters, CoinsCountedSinceTheLastFifthAreStoredAtExit) {
  testing_support::TempDir dir;
  // Declared outside the engine's block so that it outlives the engine, whose teardown still
  // writes coins into it.
  zl::Store store(dir.path);
  zl::Store::SetCurrent(&store);
  GlobalObject::ClearRegistry();
  {
    zl::Engine engine;
    zl::LoadSceneFile(zl::Assets::Resolve("scenes/Main.json"));
    for (int i = 0; i < 5; ++i) engine.Frame(1.0f / 60);
    auto* sweep = engine.FindActive("GameSweep")->Find("GameView/Stages")->GetComponent<StageController>();
    sweep->AddMoney(true);
    sweep->AddMoney(false);
    sweep->AddMoney(false);
    // Three coins are counted but only the first, added with the flag, is stored so far.
    EXPECT_EQ(store.GetInt("Money"), 1);
  }  // the program exits
  EXPECT_EQ(store.GetInt("Money"), 3);
  // The store is a local of this test, so the global pointer to it must be cleared before it goes
  // away.
  zl::Store::SetCurrent(nullptr);
}

// At the start of a Sweep part a lawn mown down to under a tenth grows back; one with more
// grass left is kept as it is. Cut spots show their stubble until the grass grows back.
TEST(SweepLawn, GrowsBackWhenUnderATenthIsLeftAtTheStartOfAPart) {
  struct Case {
    float left;  // share of the tufts left standing
    bool regrows;
  };
  const Case cases[] = {{0.0f, true}, {0.05f, true}, {0.098f, true}, {0.102f, false}, {0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "left " << c.left);
    GameWorld w;
    StageController* s = w.sweep();
    const int whole = s->tufts_planted();
    ASSERT_GT(whole, 500);
    ASSERT_EQ(s->CountTufts(), whole);
    // The blades cut tufts until the share is left.
    auto* blades = s->player_clone()->Find("LawnMower/CenterParts/Edges/EdgeCollision")->GetComponent<EdgeCollision>();
    std::vector<zl::Node*> tufts;
    std::vector<const zl::Node*> stack{s->node()};
    while (!stack.empty()) {
      const zl::Node* n = stack.back();
      stack.pop_back();
      for (const auto& ch : n->children()) {
        if (ch->CompareTag("Grass"))
          tufts.push_back(ch.get());
        else
          stack.push_back(ch.get());
      }
    }
    const int keep = static_cast<int>(std::ceil(whole * c.left));
    zl::Node* cut_spot = tufts.front()->parent();
    for (size_t i = 0; i + keep < tufts.size(); ++i) blades->OnTriggerEnter(tufts[i]->GetComponent<zl::Collider>());
    w.Frames(1);
    ASSERT_EQ(s->CountTufts(), keep);
    EXPECT_EQ(s->CountTufts(keep + 1), keep);  // a count stopped early stops only at its limit
    EXPECT_EQ(s->CountTufts(3), std::min(3, keep));
    EXPECT_TRUE(cut_spot->Find("Stubble")->activeSelf());
    int money = w.store.GetInt("Money", 0);
    w.store.SetFloat("Energy", 10);
    w.app()->ChangeMode("Sweep");
    w.Steps(1);
    EXPECT_EQ(s->CountTufts(), c.regrows ? whole : keep);
    EXPECT_EQ(cut_spot->Find("Stubble")->activeSelf(), !c.regrows);
    EXPECT_EQ(w.store.GetInt("Money", 0), money);  // growing grass pays nothing
  }
}
