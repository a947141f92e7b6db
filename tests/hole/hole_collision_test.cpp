#include <gtest/gtest.h>

#include "hole/HoleCollision.h"
#include "platform/physics/physics.h"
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
  bool mesh;  // swallowed through its mesh collider, else its box collider
};
}  // namespace

TEST_F(HoleCollisionTest, EachObjectScoresItsEnergyThenGaugeAndFallsThrough) {
  BindEnergy();
  for (auto s : {Scored{"Battery_1W", 1, true}, Scored{"Battery_5W", 5, true}, Scored{"Battery_10W", 10, true},
                 Scored{"CarBattery", 20, false}, Scored{"SolorPanel", 50, false}}) {
    energy.clear();
    gauge.clear();
    zl::Collider* c = s.mesh ? static_cast<zl::Collider*>(Object<zl::MeshCollider>(s.name))
                             : static_cast<zl::Collider*>(Object<zl::BoxCollider>(s.name));
    zl::Ref<zl::Node> obj = c->node();
    volume->OnTriggerEnter(c);
    EXPECT_EQ(energy, (std::vector<float>{s.energy})) << s.name;
    EXPECT_EQ(gauge, (std::vector<float>{1.5f})) << s.name;
    EXPECT_TRUE(c->isTrigger()) << s.name;
    world.engine.RunFor(4.9);
    EXPECT_TRUE(obj) << s.name << " is gone too early";
    world.engine.RunFor(0.2);
    EXPECT_FALSE(obj) << s.name << " should be gone after 5 seconds";
  }
}

TEST_F(HoleCollisionTest, AnUnknownFallingObjectOnlyScoresGaugeEachTimeAndStays) {
  BindEnergy();
  auto* c = Object<zl::BoxCollider>("Pebble");
  volume->OnTriggerEnter(c);
  volume->OnTriggerEnter(c);
  EXPECT_TRUE(energy.empty());
  EXPECT_EQ(gauge, (std::vector<float>{1.5f, 1.5f}));
  EXPECT_FALSE(c->isTrigger());
  world.engine.RunFor(6);
  EXPECT_NE(c->node(), nullptr);
}

TEST_F(HoleCollisionTest, BeforeTheEnergyIsBoundObjectsAreIgnored) {
  auto* c = Object<zl::MeshCollider>("Battery_10W");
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

  auto* piece = Object<zl::BoxCollider>("FloorCollision_Parent", "Untagged");
  std::vector<zl::BoxCollider*> kids;
  for (int i = 0; i < 3; ++i) {
    auto* k = zl::Node::Create("FloorCollision", piece->node())->AddComponent<zl::BoxCollider>();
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

  zl::Node* battery = zl::Node::Create("Battery_5W");
  battery->SetTag("FallObject");
  battery->SetPosition({0, 0.3f, 0});
  battery->SetLocalScale({0.3f, 0.4f, 0.3f});
  battery->AddComponent<zl::Rigidbody>();
  battery->AddComponent<zl::MeshCollider>()->SetMesh(zl::Mesh::Primitive("box"));
  zl::Node* far = zl::Node::Create("Battery_1W");
  far->SetTag("FallObject");
  far->SetPosition({3, 0.3f, 0});
  far->SetLocalScale({0.3f, 0.4f, 0.3f});
  far->AddComponent<zl::Rigidbody>();
  far->AddComponent<zl::MeshCollider>()->SetMesh(zl::Mesh::Primitive("box"));

  world.engine.RunFor(1.5);
  EXPECT_TRUE(tiles[0]->isTrigger());
  EXPECT_FALSE(tiles[3]->isTrigger());
  EXPECT_FLOAT_EQ(energy, 5);
  EXPECT_FLOAT_EQ(gauge, 1);
  EXPECT_LT(battery->position().y, -1);         // fell through everything
  EXPECT_NEAR(far->position().y, 0.2f, 0.05f);  // rests on its closed tile
}
