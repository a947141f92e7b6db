// Where the game plays its effects: objects falling into the hole by their size, tufts cut by
// the mower's blades and the coin of every fifth tuft.
#include <gtest/gtest.h>

#include "game/StageController.h"
#include "hole/HoleCollision.h"
#include "platform/io/summary.h"
#include "platform/physics/physics.h"
#include "platform/scene/loader.h"
#include "sound/GameSound.h"
#include "support/world.h"
#include "sweep/EdgeCollision.h"

using namespace zl;

namespace {

// Starts each test with an empty summary and a sound table made by hand, so the counts do not
// depend on the game's scenes or audio files.
struct GameSoundHooks : testing::Test {
  testing_support::World world;
  void SetUp() override {
    Summary::Reset();
    auto* se = Node::Create("Sound")->AddComponent<GameSE>();
    se->repeat_interval = 0;  // count every play
    auto clip = AudioClip::FromSamples("tick", std::vector<float>(200, 0.1f));
    // Each effect the tests count must be listed, since a name missing from the table is logged
    // and not counted.
    for (const char* name : {"fall_small", "fall_medium", "fall_large", SoundName::kGrassCut, SoundName::kCoin})
      se->se_list.push_back({name, 1, clip});
    world.Frames(1);
  }
  // An effect that has not played has no entry, which reads as 0.
  int Count(const char* name) { return Summary::Section("sound")["effects"].value(name, 0); }
  Collider* Object(const char* name, const char* tag) {
    Node* n = Node::Create(name);
    n->SetTag(tag);
    return n->AddComponent<BoxCollider>();
  }
};

TEST_F(GameSoundHooks, ObjectsFallingIntoTheHoleSoundByTheirSize) {
  auto* volume = Node::Create("HoleCollision")->AddComponent<HoleCollision>();
  volume->SetCallBack_Gauge([](float) {});
  volume->SetCallBack_Energy([](float) {});
  for (const char* name : {"Battery_1W", "Battery_5W", "Battery_10W", "CarBattery", "SolorPanel"}) {
    Node* n = Instantiate(TemplateLibrary::Of(world.engine).Get(name), nullptr);
    // The trigger is called directly, so no physics step is needed to bring the object into the
    // hole.
    volume->OnTriggerEnter(n->GetComponent<Collider>());
  }
  volume->OnTriggerEnter(Object("Pebble", "FallObject"));    // no data of its own: no sound
  volume->OnTriggerEnter(Object("Battery_1W", "Untagged"));  // not a falling object
  // The counts add up to 2 + 1 + 2 = 5, one for each template, so the pebble and the untagged
  // object added nothing.
  EXPECT_EQ(Count("fall_small"), 2);
  EXPECT_EQ(Count("fall_medium"), 1);
  EXPECT_EQ(Count("fall_large"), 2);
}

TEST_F(GameSoundHooks, EveryCutTuftSoundsAndEveryFifthPaysACoin) {
  auto* controller = Node::Create("Stages")->AddComponent<StageController>();
  auto* blades = Node::Create("Edge")->AddComponent<EdgeCollision>();
  blades->SetCallBack([controller](bool ui_active) { controller->AddMoney(ui_active); });
  // All twelve cuts come without a frame between them; with a repeat interval they would count as
  // a single play.
  for (int i = 0; i < 12; ++i) blades->OnTriggerEnter(Object("Grass", "Grass"));
  blades->OnTriggerEnter(Object("Stone", "Untagged"));
  EXPECT_EQ(Count(SoundName::kGrassCut), 12);
  // The 5th and 10th tufts pay; the 11th and 12th only start the next five, and the stone does not
  // count as a tuft.
  EXPECT_EQ(Count(SoundName::kCoin), 2);
}

}  // namespace
