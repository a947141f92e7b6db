/*
 * Checks the boot sequence from scene load to a running game, and the registry of global objects.
 * Startup moves through its states frame by frame and, once it has initialised the publisher SDK,
 * waits for the ready report before it starts the game or opens the developer menu. A hand-driven
 * SDK is installed before the scene loads, so a test decides when that report comes. Game starts
 * are counted from the log, since Startup's state alone cannot tell one start from two.
 */
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/Startup.h"
#include "common/GlobalObject.h"
#include "dev/DevTop.h"
#include "platform/core/log.h"
#include "platform/io/publisher_sdk.h"
#include "support/world.h"

using testing_support::World;
using STATE = Startup::STATE;

namespace {
// An SDK whose ready report the test fires by hand.
class ManualSdk : public zl::PublisherSdk {
 public:
  void SetReadyListener(std::function<void()> l) override { listener = std::move(l); }
  void Initialize(const void* settings) override {
    ++initialized;
    settings_seen = settings;
    // Reports from inside the call, as an SDK that is ready immediately would; the listener must
    // therefore be set before Initialize.
    if (report_at_once) listener();
  }
  void Report() { listener(); }
  std::function<void()> listener;
  bool report_at_once = false;
  int initialized = 0;
  // Begins as a non-null dummy address that is never dereferenced, so a later null proves that
  // Initialize ran and was passed null.
  const void* settings_seen = reinterpret_cast<const void*>(1);
};

struct Boot : ::testing::Test {
  World world;
  ManualSdk sdk;
  zl::LogCapture log;
  Startup* startup = nullptr;
  void SetUp() override {
    zl::PublisherSdk::Install(&sdk);
    world.LoadAssetScene("scenes/Main.json");
    startup = world.Root("Startup")->GetComponent<Startup>();
  }
  // The SDK is a member of the fixture and is destroyed before the world, so the global pointer to
  // it has to be cleared first.
  void TearDown() override { zl::PublisherSdk::Install(nullptr); }
  // StartGame starts both views, and each view logs its stage index once per start.
  int GameStarts() const {
    int n = 0;
    // Counts the info lines that are exactly \"0\", the index of the first stage. Two views log it
    // per start, so four lines mean two starts; a lone line rounds down to zero.
    for (const auto& t : log.Texts(zl::LogLevel::Info)) n += t == "0";
    return n / 2;
  }
  std::vector<STATE> StatesOverFrames(int frames) {
    std::vector<STATE> out;
    for (int i = 0; i < frames; ++i) {
      // The state is recorded after each frame, so element 0 is the state that the first frame
      // left behind.
      world.engine.Frame(1.0f / 60);
      out.push_back(startup->current_state());
    }
    return out;
  }
};
}  // namespace

TEST_F(Boot, FixesPortraitAndSixtyFramesAtCreation) {
  EXPECT_EQ(world.engine.orientation(), zl::ScreenOrientation::Portrait);
  EXPECT_EQ(world.engine.targetFrameRate(), 60);
  EXPECT_EQ(startup->current_state(), STATE::NONE);
}

// The report arrives while Initialize is still running, and its START_GAME must survive that frame
// instead of being overwritten by START_SW_WAIT. The game itself starts one frame later.
TEST_F(Boot, SdkReadyInsideInitialiseStartsTheGameInFrameFour) {
  sdk.report_at_once = true;
  auto states = StatesOverFrames(3);
  EXPECT_EQ(states, (std::vector<STATE>{STATE::LOAD_DATA, STATE::START_SW, STATE::START_GAME}));
  EXPECT_EQ(sdk.initialized, 1);
  EXPECT_EQ(sdk.settings_seen, nullptr);
  EXPECT_EQ(GameStarts(), 0);
  world.Frames(1);
  EXPECT_EQ(startup->current_state(), STATE::READY);
  EXPECT_EQ(GameStarts(), 1);
  world.Frames(30);
  EXPECT_EQ(GameStarts(), 1);
}

TEST_F(Boot, LateReportStartsTheGameInTheNextFrame) {
  auto states = StatesOverFrames(10);
  EXPECT_EQ(states.back(), STATE::START_SW_WAIT);
  for (STATE s : states) {
    EXPECT_NE(s, STATE::LOAD_DATA_WAIT);
    EXPECT_NE(s, STATE::ERROR_QUIT_WAIT);
  }
  sdk.Report();
  EXPECT_EQ(startup->current_state(), STATE::START_GAME);
  EXPECT_EQ(GameStarts(), 0);  // the report only stores the state
  world.Frames(1);
  EXPECT_EQ(startup->current_state(), STATE::READY);
  EXPECT_EQ(GameStarts(), 1);
}

// The wait has no timeout within these 600 frames, and the black screen stays up meanwhile.
TEST_F(Boot, NoReportMeansNoGame) {
  world.Frames(600);
  EXPECT_EQ(startup->current_state(), STATE::START_SW_WAIT);
  EXPECT_EQ(GameStarts(), 0);
  EXPECT_TRUE(world.Root("App")->Find("GameHole/BlackScreen")->activeSelf());
}

// A report is accepted even in READY: it sets START_GAME again, and the next frame runs a second
// start.
TEST_F(Boot, ASecondReportStartsTheGameOnceMore) {
  sdk.report_at_once = true;
  world.Frames(5);
  ASSERT_EQ(GameStarts(), 1);
  sdk.Report();
  world.Frames(1);
  EXPECT_EQ(startup->current_state(), STATE::READY);
  EXPECT_EQ(GameStarts(), 2);
}

TEST_F(Boot, BootToDevTopOpensTheMenuInsteadOfTheGame) {
  // Has to be set before the frame that handles START_GAME, where the choice between menu and game
  // takes effect. The sequence of states is the same for both.
  startup->SetBootToDevTop(true);
  sdk.report_at_once = true;
  auto states = StatesOverFrames(4);
  EXPECT_EQ(states, (std::vector<STATE>{STATE::LOAD_DATA, STATE::START_SW, STATE::START_GAME, STATE::READY}));
  EXPECT_EQ(GameStarts(), 0);
  zl::Node* app = world.Root("App");
  EXPECT_TRUE(app->Find("DevTop")->activeSelf());
  EXPECT_FALSE(app->Find("GameHole")->activeSelf());
  EXPECT_FALSE(app->Find("GameSweep")->activeSelf());
  EXPECT_TRUE(app->Find("DevTop/Canvas/Size/Grid")->activeSelf());
  EXPECT_EQ(app->Find("DevTop")->GetComponent<DevTop>()->GetText("TextStageName")->text, "Stage No.0");
}

TEST(GlobalObjectRegistry, FirstRegistrationStaysAndLookupIsExact) {
  World world;
  zl::Node* first = zl::Node::Create("SystemCore");
  auto* a = first->AddComponent<GlobalObject>();
  // Held through a Ref, which turns null once the node is destroyed; a raw pointer would dangle
  // after the frame below.
  zl::Ref<zl::Node> second = zl::Node::Create("SystemCore");
  second->AddComponent<GlobalObject>();
  world.Frames(1);
  EXPECT_FALSE(second);  // the newcomer is destroyed
  EXPECT_EQ(GlobalObject::GetInstance("SystemCore"), a);
  EXPECT_EQ(GlobalObject::GetInstance("systemcore"), nullptr);
  EXPECT_EQ(GlobalObject::GetInstance("Nothing"), nullptr);
  // The registered node survives the loading of another scene.
  world.engine.UnloadScene();
  EXPECT_EQ(GlobalObject::GetInstance("SystemCore"), a);
}
