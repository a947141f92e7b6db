/*
 * Checks MapControll, which keeps named paths as key frame lists and answers positions and
 * directions by distance along them. ClearAll has to come first in normal use: it finds the child
 * nodes, empties the path tables and Clones, and puts the curved interpolation in place. Paths are
 * then added and queried by name, and an unknown name is logged and answered with a zero value.
 * The last tests cover the developer markers, which show a path's key frames as nodes.
 */
#include <gtest/gtest.h>

#include "map/Lagrange.h"
#include "map/MapControll.h"
#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "support/engine_fixture.h"
#include "support/vec_matchers.h"

using zl::Vec3;

namespace {

struct MapControllTest : EngineTest {
  // Members are initialised in the order they are declared, so root must stay ahead of the nodes
  // and the component that use it. The child names matter, since ClearAll resolves its nodes by
  // them.
  zl::Node* root = zl::Node::Create("Map");
  zl::Node* sources = zl::Node::Create("Sources", root);
  zl::Node* replace = zl::Node::Create("SourcesReplace", root);
  zl::Node* clones = zl::Node::Create("Clones", root);
  MapControll* map = root->AddComponent<MapControll>();

  void AddPath(const std::string& name, const std::vector<Vec3>& points) {
    // Writes into the path table directly, so a later ClearAll removes the path again.
    map->pos_list_map_[name] = KeyFrameList::CreateFromPosList(points);
  }
};

TEST_F(MapControllTest, ClearAllResolvesTheNodesAndEmptiesEverything) {
  // Clones starts switched off so that the test can tell that ClearAll switches it on.
  clones->SetActive(false);
  zl::Node::Create("a", clones);
  zl::Node::Create("b", clones);
  AddPath("p", {{0, 0, 0}, {1, 0, 0}});
  map->name_info_map_["p"] = "info";
  map->name_type_map_["course"] = {"p"};
  map->ClearAll();
  EXPECT_EQ(map->sources_.get(), sources);
  EXPECT_EQ(map->sources_replace_.get(), replace);
  EXPECT_EQ(map->clones_.get(), clones);
  EXPECT_FALSE(sources->activeSelf());
  EXPECT_FALSE(replace->activeSelf());
  EXPECT_TRUE(clones->activeSelf());
  // The children are detached at once, although the nodes themselves are destroyed when the frame
  // ends.
  EXPECT_EQ(clones->childCount(), 0);
  EXPECT_TRUE(map->pos_list_map_.empty());
  EXPECT_TRUE(map->name_info_map_.empty());
  EXPECT_TRUE(map->name_type_map_.empty());
  Frames(1);
  EXPECT_EQ(engine.FindActive("a"), nullptr);  // destroyed with the frame
  // A second call must also work when Clones is already empty.
  map->ClearAll();
  EXPECT_EQ(clones->childCount(), 0);
}

TEST_F(MapControllTest, StraightAndCurvedPositions) {
  AddPath("p", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {8, 3, 0}});
  // Before Init the curve is still the straight function.
  EXPECT_TRUE(VecNear(map->LerpPosition("p", 5.5f, true), {4, 1.5f, 0}));
  // This call installs the curve with shape factor 3 and wipes the path, which therefore has to be
  // added again.
  map->ClearAll();
  AddPath("p", {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {8, 3, 0}});
  EXPECT_TRUE(VecNear(map->LerpPosition("p", 5.5f, false), {4, 1.5f, 0}));
  const auto& list = map->pos_list_map_["p"];
  EXPECT_TRUE(
      VecNear(map->LerpPosition("p", 5.5f, true), KeyFrameList::LerpKeyFrame(5.5f, list, Lagrange::GetLerpFunc(3))));
  EXPECT_FALSE(VecNear(map->LerpPosition("p", 5, true), {4, 1, 0}, 1e-3f));  // bends off the segment
  // Negative distances answer for 0; the end answers the last point either way.
  EXPECT_EQ(map->LerpPosition("p", -4, true), Vec3(0, 0, 0));
  EXPECT_EQ(map->LerpPosition("p", 100, true), Vec3(8, 3, 0));
  EXPECT_EQ(map->LerpPosition("p", 100, false), Vec3(8, 3, 0));
  EXPECT_FLOAT_EQ(map->GetDistMax("p"), 11);
}

TEST_F(MapControllTest, DirectionOfTravel) {
  AddPath("p", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  // LerpDir compares the position half a unit back with the one at t. At 0 there is nothing
  // behind, so it looks ahead.
  EXPECT_TRUE(VecNear(map->LerpDir("p", 0, false), {1, 0, 0}));     // from 0 to 0.5
  EXPECT_TRUE(VecNear(map->LerpDir("p", 0.2f, false), {1, 0, 0}));  // from 0 (clamped) to 0.2
  EXPECT_TRUE(VecNear(map->LerpDir("p", 12, false), {0, 1, 0}));
  // Half a unit across the corner.
  Vec3 corner = map->LerpDir("p", 10.25f, false);
  // The samples are at 9.75 and 10.25, which are the points (9.75, 0, 0) and (10, 0.25, 0). Their
  // difference is (0.25, 0.25, 0).
  EXPECT_TRUE(VecNear(corner, Vec3(0.25f, 0.25f, 0).Normalized()));
  EXPECT_TRUE(VecNear(map->GetDirection("p", 3), {1, 0, 0}));
  EXPECT_TRUE(VecNear(map->GetDirection("p", 15), {0, 1, 0}));
  // Outside the path the nearest segment answers.
  EXPECT_TRUE(VecNear(map->GetDirection("p", 20), {0, 1, 0}));
  EXPECT_TRUE(VecNear(map->GetDirection("p", -1), {1, 0, 0}));
}

TEST_F(MapControllTest, SinglePointPath) {
  // Clearing first installs the curve, so the loop below tries two different interpolation
  // functions.
  map->ClearAll();
  AddPath("one", {{2, 2, 2}});
  for (bool curve : {false, true}) {
    // Both samples fall on the same point, so there is no direction to normalise and the zero
    // vector is expected.
    EXPECT_EQ(map->LerpDir("one", 0, curve), Vec3());
    EXPECT_EQ(map->LerpPosition("one", 3, curve), Vec3(2, 2, 2));
  }
  EXPECT_EQ(map->GetDirection("one", 0), Vec3());
  EXPECT_EQ(map->GetDistMax("one"), 0);
}

TEST_F(MapControllTest, UnknownPathIsReported) {
  zl::LogCapture log;
  EXPECT_EQ(map->LerpPosition("nope", 1, true), Vec3());
  EXPECT_EQ(map->LerpDir("nope", 1, false), Vec3());
  EXPECT_EQ(map->GetDirection("nope", 1), Vec3());
  EXPECT_EQ(map->GetDistMax("nope"), 0);
  // One error for each of the four calls, so a query must not log twice.
  EXPECT_EQ(log.Texts(zl::LogLevel::Error).size(), 4u);
  EXPECT_TRUE(log.Contains("no path named \"nope\""));
}

TEST_F(MapControllTest, PosInfo) {
  map->name_info_map_["p"] = "the long one";
  EXPECT_EQ(map->GetPosInfo("p"), "the long one");
  EXPECT_EQ(map->GetPosInfo("q"), "");
}

TEST_F(MapControllTest, DeveloperMarkersNeedTheirNodes) {
  AddPath("p", {{0, 0, 0}, {1, 0, 0}});
  zl::LogCapture log;
  // The fixture leaves the marker nodes unset, and this has to end in a report that names the
  // field.
  map->CreateDevPosListPoint();
  EXPECT_TRUE(log.Contains("dev_sources_"));
}

}  // namespace

namespace {

TEST_F(EngineTest, DeveloperMarkersShowEveryKeyFrame) {
  // The scene text sets the two marker fields by node path, which the fixture above does not do.
  auto roots = zl::LoadSceneText(R"({"nodes": [{"name": "Map",
      "components": [{"type": "MapControll", "dev_sources_": "Dev/Templates", "dev_clones_": "Dev/Markers"}],
      "children": [{"name": "Sources"}, {"name": "SourcesReplace"}, {"name": "Clones"},
                   {"name": "Dev", "children": [
                      {"name": "Templates", "active": false, "children": [{"name": "root"}, {"name": "point"}]},
                      {"name": "Markers"}]}]}]})",
                                 "markers scene");
  auto* map = roots[0]->GetComponent<MapControll>();
  map->ClearAll();
  map->pos_list_map_["a"] = KeyFrameList::CreateFromPosList({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}});
  map->pos_list_map_["b"] = KeyFrameList::CreateFromPosList({{5, 5, 5}});
  map->CreateDevPosListPoint();
  zl::Node* markers = roots[0]->Find("Dev/Markers");
  // One group per path, named after it, with one marker per key frame inside.
  ASSERT_EQ(markers->childCount(), 2);
  zl::Node* a = markers->GetChild(0);
  EXPECT_EQ(a->name(), "a");
  ASSERT_EQ(a->childCount(), 3);
  EXPECT_EQ(a->GetChild(2)->name(), "a");
  // Markers are compared in world space and stand at the key frame's own position.
  EXPECT_TRUE(VecNear(a->GetChild(1)->position(), {1, 2, 0}));
  EXPECT_EQ(markers->GetChild(1)->childCount(), 1);
  EXPECT_TRUE(VecNear(markers->GetChild(1)->GetChild(0)->position(), {5, 5, 5}));
}

}  // namespace
