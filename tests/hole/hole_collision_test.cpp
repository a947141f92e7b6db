#include <gtest/gtest.h>

#include "hole/FallObject.h"
#include "hole/HoleCollision.h"
#include "platform/io/summary.h"
#include "platform/physics/physics.h"
#include "platform/scene/loader.h"
#include "support/game_world.h"
#include "support/world.h"

using testing_support::World;

namespace {
struct HoleCollisionTest : ::testing::Test {
  World world;
  HoleCollision* volume = nullptr;
  std::vector<float> energy, gauge;
  void SetUp() override {
    zl::Node* n = zl::Node::Create("HoleCollision");
    volume = n->AddComponent<HoleCollision>();
    volume->SetEvoPoint(1.5f);
    volume->SetCallBack_Gauge([this](float g) { gauge.push_back(g); });
  }
  // Kept out of SetUp so that one test can run with the gauge callback bound and the energy
  // callback missing.
  void BindEnergy() {
    volume->SetCallBack_Energy([this](float e) { energy.push_back(e); });
  }
  template <class C>
  C* Object(const std::string& name, const char* tag = "FallObject") {
    zl::Node* n = zl::Node::Create(name);
    n->SetTag(tag);
    return n->AddComponent<C>();
  }
};

struct Scored {
  const char* name;
  float energy;
  const char* sound;
  bool mesh;  // swallowed through its mesh collider, else its box collider
};
}  // namespace

// The game's falling objects, as the stage generator wrote their templates.
TEST_F(HoleCollisionTest, EachObjectScoresItsEnergyThenGaugeAndFallsThrough) {
  BindEnergy();
  for (auto s : {Scored{"Battery_1W", 1, "fall_small", true}, Scored{"Battery_5W", 5, "fall_small", true},
                 Scored{"Battery_10W", 10, "fall_medium", true}, Scored{"CarBattery", 20, "fall_large", false},
                 Scored{"SolorPanel", 50, "fall_large", false}}) {
    SCOPED_TRACE(s.name);
    energy.clear();
    gauge.clear();
    zl::Node* n = zl::Instantiate(zl::TemplateLibrary::Of(world.engine).Get(s.name), nullptr);
    ASSERT_TRUE(n->CompareTag("FallObject"));
    ASSERT_NE(n->GetComponent<FallObject>(), nullptr);
    EXPECT_EQ(n->GetComponent<FallObject>()->sound, s.sound);
    zl::Collider* c = s.mesh ? static_cast<zl::Collider*>(n->GetComponent<zl::MeshCollider>())
                             : static_cast<zl::Collider*>(n->GetComponent<zl::BoxCollider>());
    ASSERT_NE(c, nullptr);
    zl::Ref<zl::Node> obj = n;
    volume->OnTriggerEnter(c);
    EXPECT_EQ(energy, (std::vector<float>{s.energy}));
    EXPECT_EQ(gauge, (std::vector<float>{1.5f}));
    EXPECT_TRUE(c->isTrigger());
    world.engine.RunFor(4.9);
    EXPECT_TRUE(obj) << "gone too early";
    world.engine.RunFor(0.2);
    EXPECT_FALSE(obj) << "should be gone after 5 seconds";
  }
}

TEST_F(HoleCollisionTest, AnUnknownFallingObjectOnlyScoresGaugeEachTimeAndStays) {
  BindEnergy();
  // The tag alone earns the gauge points; energy, the switch to a trigger and the removal need a
  // known name. Entering twice therefore gives 1.5 twice.
  auto* c = Object<zl::BoxCollider>("Pebble");
  volume->OnTriggerEnter(c);
  volume->OnTriggerEnter(c);
  EXPECT_TRUE(energy.empty());
  EXPECT_EQ(gauge, (std::vector<float>{1.5f, 1.5f}));
  EXPECT_FALSE(c->isTrigger());
  // Longer than the 5 seconds after which a known object is removed.
  world.engine.RunFor(6);
  EXPECT_NE(c->node(), nullptr);
}

TEST_F(HoleCollisionTest, BeforeTheEnergyIsBoundObjectsAreIgnored) {
  zl::Node* battery = zl::Instantiate(zl::TemplateLibrary::Of(world.engine).Get("Battery_10W"), nullptr);
  auto* c = battery->GetComponent<zl::MeshCollider>();
  volume->OnTriggerEnter(c);
  EXPECT_TRUE(gauge.empty());
  EXPECT_FALSE(c->isTrigger());
}

TEST_F(HoleCollisionTest, FloorOpensUnderTheVolumeAndClosesBehindIt) {
  BindEnergy();
  auto* tile = Object<zl::BoxCollider>("FloorCollision", "FallObject");  // the name wins over the tag
  volume->OnTriggerEnter(tile);
  EXPECT_TRUE(tile->isTrigger());
  EXPECT_TRUE(energy.empty());
  EXPECT_TRUE(gauge.empty());
  volume->OnTriggerLeave(tile);
  EXPECT_FALSE(tile->isTrigger());

  // This piece is matched by its name, as its tag is not "FallObject". Opening it makes its own
  // collider a trigger and enables the child colliders; leaving reverses both.
  auto* piece = Object<zl::BoxCollider>("FloorCollision_Parent", "Untagged");
  std::vector<zl::BoxCollider*> kids;
  for (int i = 0; i < 3; ++i) {
    auto* k = zl::Node::Create("FloorCollision", piece->node())->AddComponent<zl::BoxCollider>();
    // Leaving does not restore the earlier state: the child that was enabled beforehand ends
    // disabled like the other two.
    k->SetEnabled(i == 1);  // one enabled by another cause
    kids.push_back(k);
  }
  volume->OnTriggerEnter(piece);
  EXPECT_TRUE(piece->isTrigger());
  for (auto* k : kids) EXPECT_TRUE(k->enabled());
  volume->OnTriggerLeave(piece);
  EXPECT_FALSE(piece->isTrigger());
  for (auto* k : kids) EXPECT_FALSE(k->enabled());
}

// Coarse pieces of 5 x 5 tiles, all tiles enabled and the first of each open, as when the hole
// lies over them; the hole then leaves them all at once, as it does when it jumps back.
struct ClosingPieces : HoleCollisionTest {
  static constexpr int kTiles = 25;
  std::vector<zl::Ref<zl::Node>> pieces;
  void MakePieces(int n) {
    for (int p = 0; p < n; ++p) {
      auto* piece = Object<zl::BoxCollider>("FloorCollision_Parent", "Untagged");
      piece->SetTrigger(true);
      for (int i = 0; i < kTiles; ++i) {
        auto* tile = zl::Node::Create("FloorCollision", piece->node())->AddComponent<zl::BoxCollider>();
        tile->SetTrigger(i == 0);
      }
      pieces.emplace_back(piece->node());
    }
  }
  zl::BoxCollider* Tile(int piece, int i) const { return pieces[piece]->GetChild(i)->GetComponent<zl::BoxCollider>(); }
  zl::BoxCollider* Box(int piece) const { return pieces[piece]->GetComponent<zl::BoxCollider>(); }
  // "closed": every tile disabled and solid; "waiting": tiles still enabled, the first still open.
  std::string State(int piece) const {
    int enabled = 0, open = 0;
    for (int i = 0; i < kTiles; ++i) {
      enabled += Tile(piece, i)->enabled() ? 1 : 0;
      open += Tile(piece, i)->isTrigger() ? 1 : 0;
    }
    if (enabled == 0 && open == 0) return "closed";
    if (enabled == kTiles && open == 1 && Tile(piece, 0)->isTrigger()) return "waiting";
    if (enabled == kTiles && open == 0) return "solid tiles";
    return std::to_string(enabled) + " enabled, " + std::to_string(open) + " open";
  }
  void Step() { world.engine.RunFor(world.engine.fixedDeltaTime()); }
};

TEST_F(ClosingPieces, PiecesLeftAtOnceCloseAFewAStepTheirBoxesSolidAtOnce) {
  constexpr int kPerStep = HoleCollision::kTilesClosedPerStep / kTiles;
  MakePieces(2 * kPerStep + 1);
  for (auto& p : pieces) volume->OnTriggerLeave(p->GetComponent<zl::BoxCollider>());
  // The open tile of a waiting piece leaves the hole too: it stays open until its piece closes.
  volume->OnTriggerLeave(Tile(kPerStep, 0));
  for (int p = 0; p < static_cast<int>(pieces.size()); ++p) {
    EXPECT_FALSE(Box(p)->isTrigger()) << p;
    EXPECT_EQ(State(p), p < kPerStep ? "closed" : "waiting") << p;
  }
  Step();
  for (int p = 0; p < static_cast<int>(pieces.size()); ++p)
    EXPECT_EQ(State(p), p < 2 * kPerStep ? "closed" : "waiting") << p;
  Step();
  for (int p = 0; p < static_cast<int>(pieces.size()); ++p) EXPECT_EQ(State(p), "closed") << p;
}

TEST_F(ClosingPieces, AWaitingPieceTheHoleComesBackToOpensAfresh) {
  constexpr int kPerStep = HoleCollision::kTilesClosedPerStep / kTiles;
  MakePieces(kPerStep + 2);
  for (auto& p : pieces) volume->OnTriggerLeave(p->GetComponent<zl::BoxCollider>());
  int back = kPerStep;  // the first of the waiting ones
  volume->OnTriggerEnter(Box(back));
  EXPECT_TRUE(Box(back)->isTrigger());
  EXPECT_EQ(State(back), "solid tiles");    // its old open tile closed; the hole opens what it covers
  zl::Destroy(pieces[kPerStep + 1].get());  // a waiting piece may go with its stage
  Step();
  Step();
  EXPECT_EQ(State(back), "solid tiles");  // no longer waiting: the queue leaves it alone
  EXPECT_FALSE(pieces[kPerStep + 1]);
  for (int p = 0; p < kPerStep; ++p) EXPECT_EQ(State(p), "closed") << p;
}

TEST(HoleCollisionPhysics, AnObjectOverTheHoleDropsThroughTheOpenedFloor) {
  World world;
  // A floor of four tiles; the hole's volume sits under the first one.
  std::vector<zl::BoxCollider*> tiles;
  for (int i = 0; i < 4; ++i) {
    zl::Node* t = zl::Node::Create("FloorCollision");
    t->SetPosition({i * 1.0f, -0.1f, 0});
    auto* box = t->AddComponent<zl::BoxCollider>();
    box->SetSize({1, 0.2f, 1});
    tiles.push_back(box);
  }
  zl::Node* hole = zl::Node::Create("HoleCollision");
  hole->SetPosition({0, -0.45f, 0});
  auto* body = hole->AddComponent<zl::Rigidbody>();  // the hole's body carries its volume
  body->SetKinematic(true);
  auto* trigger = hole->AddComponent<zl::BoxCollider>();
  trigger->SetSize({0.9f, 0.6f, 0.9f});
  trigger->SetTrigger(true);
  auto* volume = hole->AddComponent<HoleCollision>();
  float energy = 0, gauge = 0;
  volume->SetCallBack_Energy([&](float e) { energy += e; });
  volume->SetCallBack_Gauge([&](float g) { gauge += g; });
  volume->SetEvoPoint(1);

  zl::TemplateLibrary& templates = zl::TemplateLibrary::Of(world.engine);
  zl::Node* battery = zl::Instantiate(templates.Get("Battery_5W"), nullptr);
  battery->SetPosition({0, 0.3f, 0});
  zl::Node* far = zl::Instantiate(templates.Get("Battery_1W"), nullptr);
  far->SetPosition({3, 0.3f, 0});

  world.engine.RunFor(1.5);
  EXPECT_TRUE(tiles[0]->isTrigger());
  EXPECT_FALSE(tiles[3]->isTrigger());
  EXPECT_FLOAT_EQ(energy, 5);
  EXPECT_FLOAT_EQ(gauge, 1);
  EXPECT_LT(battery->position().y, -1);         // fell through everything
  EXPECT_NEAR(far->position().y, 0.2f, 0.05f);  // rests on its closed tile
}

// A new kind of falling object is its template's data alone: here one the game has never heard
// of, written as a stage's data would be and dropped over the hole of the running game.
TEST(HoleCollisionPhysics, ANewKindOfObjectIsSwallowedForTheEnergyItsDataNames) {
  zl::Summary::Reset();
  testing_support::GameWorld w;
  zl::Vec3 at = w.hole()->hole_clone()->position() + zl::Vec3{0, 0.6f, 0};
  zl::LoadSceneText(R"({"nodes": [{"name": "FlyWheel", "tag": "FallObject", "scale": [0.3, 0.3, 0.3], "components": [
      {"type": "Rigidbody", "mass": 1}, {"type": "BoxCollider"},
      {"type": "FallObject", "energy": 35, "sound": "fall_large"}]}]})",
                    "fixture");
  zl::Ref<zl::Node> wheel = zl::FindActiveNode("FlyWheel");
  ASSERT_TRUE(wheel);
  wheel->SetPosition(at);
  w.engine.RunFor(1.5);
  EXPECT_FLOAT_EQ(w.hole()->energy(), 35);
  EXPECT_TRUE(wheel->GetComponent<zl::BoxCollider>()->isTrigger());
  EXPECT_EQ(zl::Summary::Section("sound")["effects"].value("fall_large", 0), 1);
  w.engine.RunFor(4);
  EXPECT_FALSE(wheel);
}
