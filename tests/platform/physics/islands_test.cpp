// Our Bullet world finds its islands and kinematic bodies without walking the static objects;
// it must step exactly as it would with Bullet's own walks, whatever the order objects came
// and went in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/world.h"

namespace {

// Our world with Bullet's own island manager and kinematic walk put back.
class BulletIslandsWorld : public zl::PhysicsDynamicsWorld {
 public:
  BulletIslandsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config)
      : PhysicsDynamicsWorld(dispatcher, broadphase, solver, config) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(btSimulationIslandManager), 16)) btSimulationIslandManager();
  }

 protected:
  // Bullet's own walk over every object, past ours on purpose.
  void saveKinematicState(btScalar dt) override {
    btDiscreteDynamicsWorld::saveKinematicState(dt);  // NOLINT(bugprone-parent-virtual-call)
  }
  // And Bullet's own search for a body that leaves.
  void addRigidBody(btRigidBody* body) override {
    btDiscreteDynamicsWorld::addRigidBody(body);  // NOLINT(bugprone-parent-virtual-call)
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);  // NOLINT(bugprone-parent-virtual-call)
  }
  void removeRigidBody(btRigidBody* body) override {
    btDiscreteDynamicsWorld::removeRigidBody(body);  // NOLINT(bugprone-parent-virtual-call)
  }
};

// One Bullet world with its parts, with our walks or Bullet's.
struct World {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  btBoxShape tile_shape{btVector3(0.5f, 0.1f, 0.5f)};
  btBoxShape box_shape{btVector3(0.2f, 0.2f, 0.2f)};
  std::vector<std::unique_ptr<btCollisionObject>> tiles;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit World(bool ours) {
    if (ours)
      world = std::make_unique<zl::PhysicsDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    else
      world = std::make_unique<BulletIslandsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    world->setForceUpdateAllAabbs(false);  // as in the game: static objects sleep
  }
  ~World() {
    for (auto& b : bodies)
      if (b->isInWorld()) world->removeRigidBody(b.get());
    for (auto& t : tiles)
      if (t->getBroadphaseHandle()) world->removeCollisionObject(t.get());
  }

  void AddTile(float x, float z) {
    auto t = std::make_unique<btCollisionObject>();
    t->setCollisionShape(&tile_shape);
    t->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(x, -0.1f, z)));
    t->setActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(t.get(), btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    tiles.push_back(std::move(t));
  }
  btRigidBody* AddBody(btVector3 at, bool kinematic) {
    btVector3 inertia(0, 0, 0);
    float mass = kinematic ? 0 : 1;
    if (!kinematic) box_shape.calculateLocalInertia(mass, inertia);
    auto b = std::make_unique<btRigidBody>(mass, nullptr, &box_shape, inertia);
    b->setWorldTransform(btTransform(btQuaternion(0.1f * at.x(), 0.2f, 0.05f * at.z()), at));
    if (kinematic) {
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b->setActivationState(DISABLE_DEACTIVATION);
    }
    world->addRigidBody(b.get());
    bodies.push_back(std::move(b));
    return bodies.back().get();
  }
};

// The same scene in both worlds: a floor of tiles, boxes dropped in heaps that form islands,
// and a kinematic pusher sweeping through them.
void Build(World& w) {
  for (int x = -4; x <= 4; ++x)
    for (int z = -4; z <= 4; ++z) w.AddTile(static_cast<float>(x), static_cast<float>(z));
  for (int heap = 0; heap < 3; ++heap)
    for (int i = 0; i < 8; ++i)
      w.AddBody(btVector3(-2.5f + 2.5f * heap + 0.05f * i, 0.3f + 0.45f * i, 0.1f * heap), false);
  w.AddBody(btVector3(-4, 0.25f, 0), true);
}

// One step of play; tiles and boxes are taken out and put back on the way, so that the
// world's object array is reordered (a removal moves its last object into the freed place).
void Step(World& w, int step) {
  btRigidBody* pusher = w.bodies.back().get();
  btTransform t = pusher->getWorldTransform();
  t.setOrigin(btVector3(-4 + step * 0.02f, 0.25f, 0));
  pusher->setWorldTransform(t);
  const int kStatic = btBroadphaseProxy::StaticFilter, kAll = btBroadphaseProxy::AllFilter;
  if (step == 60) w.world->removeCollisionObject(w.tiles[3].get());
  if (step == 90) w.world->removeRigidBody(w.bodies[2].get());
  if (step == 120) w.world->removeCollisionObject(w.tiles[40].get());
  if (step == 150) w.world->addRigidBody(w.bodies[2].get());
  if (step == 200) w.world->addCollisionObject(w.tiles[3].get(), kStatic, kAll ^ kStatic);
  if (step == 240) w.world->removeRigidBody(w.bodies[9].get());
  w.world->stepSimulation(1.0f / 60, 0, 1.0f / 60);
}

bool SamePose(const btTransform& a, const btTransform& b) {
  btTransformFloatData x, y;
  a.serializeFloat(x);
  b.serializeFloat(y);
  // Bit for bit is the point: the same floats in the same order.
  return std::memcmp(&x, &y, sizeof x) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

TEST(PhysicsIslands, OurWalksStepTheWorldBitForBitAsBulletsOwn) {
  World bullet(false), ours(true);
  Build(bullet);
  Build(ours);
  for (int step = 0; step < 360; ++step) {
    Step(bullet, step);
    Step(ours, step);
    for (size_t i = 0; i < bullet.bodies.size(); ++i) {
      const btRigidBody &a = *bullet.bodies[i], &b = *ours.bodies[i];
      ASSERT_TRUE(SamePose(a.getWorldTransform(), b.getWorldTransform())) << "body " << i << " at step " << step;
      ASSERT_EQ(a.getActivationState(), b.getActivationState()) << "body " << i << " at step " << step;
    }
  }
  // The scene did what it is for: the heaps fell, and boxes went to sleep on the floor.
  int resting = 0, asleep = 0;
  for (auto& b : ours.bodies) {
    resting += b->getWorldTransform().getOrigin().y() < 0.25f;
    asleep += b->getActivationState() == ISLAND_SLEEPING;
  }
  EXPECT_GT(resting, 3);
  EXPECT_GT(asleep, 3);
}

// Bodies leaving and coming back in any order leave the bodies in the order Bullet's own search
// leaves them in (the order the solver and the sleep test walk them in).
TEST(PhysicsIslands, BodiesStayInBulletsOrderAsTheyComeAndGo) {
  World bullet(false), ours(true);
  Build(bullet);
  Build(ours);
  auto order = [](World& w) {
    std::vector<size_t> out;
    const auto& list = static_cast<zl::PhysicsDynamicsWorld&>(*w.world).nonStaticBodies();
    for (int i = 0; i < list.size(); ++i)
      for (size_t k = 0; k < w.bodies.size(); ++k)
        if (w.bodies[k].get() == list[i]) out.push_back(k);
    return out;
  };
  std::mt19937 random(11);
  for (int change = 0; change < 200; ++change) {
    const size_t k = random() % bullet.bodies.size();
    for (World* w : {&bullet, &ours}) {
      btRigidBody* b = w->bodies[k].get();
      if (b->isInWorld())
        w->world->removeRigidBody(b);
      else
        w->world->addRigidBody(b);
    }
    ASSERT_EQ(order(ours), order(bullet)) << "after change " << change;
  }
  EXPECT_LT(order(ours).size(), ours.bodies.size());  // some were out at the end
}

}  // namespace
