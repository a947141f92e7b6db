/*
 * Checks the components that fit a camera to the shape of the screen, and the one that turns a
 * node the way the main camera faces. A test loads nodes from scene text, sets a screen size on
 * the fixture's engine, runs frames so that the components update, and then reads the camera's
 * rect, orthographic size or field of view. The wanted numbers follow from width divided by
 * height. The cases with something missing also count logged errors over several frames, because a
 * component that complains again on each update would flood the log.
 */
#include <gtest/gtest.h>

#include "Lib/AcpectKeeper.h"
#include "Lib/Billboard.h"
#include "Lib/OrthographicResize.h"
#include "Lib/PerspectiveResize.h"
#include "platform/core/log.h"
#include "platform/scene/loader.h"
#include "support/engine_fixture.h"

using namespace zl;

namespace {

struct CameraKeeperTest : EngineTest {
  // Returns the first root of the loaded scene, so pass the JSON of a single node; a second one
  // would load but not be returned.
  Node* Load(const std::string& json) { return LoadSceneText(R"({"nodes": [)" + json + "]}", "test.json").front(); }
};

// The viewport shrinks along one axis and the rest is split evenly. 1080x2340 has the ratio
// 0.461538, narrower than 9:16 = 0.5625, so the height becomes 0.461538 / 0.5625 = 0.820513 and y
// is half the remainder, 0.0897436. 1536x2048 is 0.75, wider than the target, so the width becomes
// 0.5625 / 0.75 = 0.75 and x is 0.125.
TEST_F(CameraKeeperTest, AspectKeeperLetterboxesToItsRatio) {
  Node* n =
      Load(R"({"name": "Cam", "components": [{"type": "Camera"}, {"type": "AcpectKeeper", "aspect_": [9, 16]}]})");
  auto* cam = n->GetComponent<Camera>();
  struct Case {
    int w, h;
    Rect want;
  } cases[] = {
      {1080, 1920, {0, 0, 1, 1}},
      {1080, 2340, {0, 0.0897436f, 1, 0.820513f}},
      {1536, 2048, {0.125f, 0, 0.75f, 1}},
  };
  for (const auto& c : cases) {
    engine.SetScreen(c.w, c.h);
    Frames(1);
    EXPECT_NEAR(cam->rect.x, c.want.x, 1e-5f) << c.w << "x" << c.h;
    EXPECT_NEAR(cam->rect.y, c.want.y, 1e-5f) << c.w << "x" << c.h;
    EXPECT_NEAR(cam->rect.width, c.want.width, 1e-5f) << c.w << "x" << c.h;
    EXPECT_NEAR(cam->rect.height, c.want.height, 1e-5f) << c.w << "x" << c.h;
  }
  // Exactly the target's shape takes the second branch: the whole screen.
  EXPECT_EQ(AcpectKeeper::ViewportFor({9, 16}, 900, 1600), Rect(0, 0, 1, 1));
}

// The scene text names /Other in camera_, yet the camera beside the component wins: at 1536x2048
// its width drops to 0.75 while the named one keeps the full rect.
TEST_F(CameraKeeperTest, AspectKeeperTakesTheCameraOnItsOwnNode) {
  Node* other = Load(R"({"name": "Other", "components": [{"type": "Camera"}]})");
  Node* n = Load(R"({"name": "Cam", "components": [{"type": "Camera"},
      {"type": "AcpectKeeper", "aspect_": [9, 16], "camera_": "/Other"}]})");
  engine.SetScreen(1536, 2048);
  Frames(1);
  EXPECT_EQ(other->GetComponent<Camera>()->rect, Rect(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(n->GetComponent<Camera>()->rect.width, 0.75f);
}

TEST_F(CameraKeeperTest, AspectKeeperWithoutACameraOrWithZeroHeightTellsAndLeavesTheViewport) {
  // Capturing starts before the loading, so errors raised while the nodes come up are counted as
  // well.
  LogCapture log;
  Load(R"({"name": "NoCam", "components": [{"type": "AcpectKeeper", "aspect_": [9, 16]}]})");
  Node* flat =
      Load(R"({"name": "Flat", "components": [{"type": "Camera"}, {"type": "AcpectKeeper", "aspect_": [9, 0]}]})");
  Frames(3);
  EXPECT_EQ(flat->GetComponent<Camera>()->rect, Rect(0, 0, 1, 1));
  auto errors = log.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);  // once each, not every frame
  EXPECT_NE(errors[0].find("NoCam"), std::string::npos);
  EXPECT_NE(errors[1].find("height of 0"), std::string::npos);
}

// The wanted size is 10 * 0.5625 / aspect, where 10 is the z scale of the Size node and aspect is
// capped at 0.55. At 1080x2340 that is 5.625 / 0.461538 = 12.1875; both wider screens give 5.625 /
// 0.55 = 10.22727. The component's aspect field holds the capped value.
TEST_F(CameraKeeperTest, OrthographicResizeKeepsTheVisibleWidth) {
  Load(R"({"name": "Size", "scale": [1, 1, 10]})");
  Node* n = Load(R"({"name": "Cam", "components": [{"type": "Camera", "orthographic": true},
      {"type": "OrthographicResize", "size": "/Size"}]})");
  auto* cam = n->GetComponent<Camera>();
  auto* resize = n->GetComponent<OrthographicResize>();
  struct Case {
    int w, h;
    float size, aspect;
  } cases[] = {
      {1080, 1920, 10.22727f, 0.55f},  // 0.5625 is wider than 0.55: clamped
      {1536, 2048, 10.22727f, 0.55f},
      {1080, 2340, 12.1875f, 1080.0f / 2340},
  };
  for (const auto& c : cases) {
    engine.SetScreen(c.w, c.h);
    Frames(1);
    EXPECT_NEAR(cam->orthographicSize, c.size, 1e-4f) << c.w << "x" << c.h;
    EXPECT_NEAR(resize->aspect, c.aspect, 1e-6f) << c.w << "x" << c.h;
  }
  // Within 0.0001 of the computed size: left alone.
  engine.SetScreen(1080, 1920);
  cam->orthographicSize = 10.22727f + 0.00005f;
  Frames(1);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 10.22727f + 0.00005f);
  // An offset of 0.0002 is beyond the tolerance, so the next frame writes the computed size again.
  cam->orthographicSize = 10.22727f + 0.0002f;
  Frames(1);
  EXPECT_NEAR(cam->orthographicSize, 10.22727f, 1e-5f);
}

TEST_F(CameraKeeperTest, ResizersLookForTheirCameraEveryFrameUntilOneIsThere) {
  Load(R"({"name": "Size", "scale": [1, 1, 10]})");
  Node* n = Load(R"({"name": "Rig", "components": [{"type": "OrthographicResize", "size": "/Size"},
      {"type": "PerspectiveResize"}]})");
  engine.SetScreen(1080, 2340);
  Frames(2);  // nothing to size yet, and no harm done
  // The camera arrives after both components have already updated without one. It is not set to
  // orthographic, and its orthographicSize is written all the same.
  auto* cam = n->AddComponent<Camera>();
  Frames(1);
  EXPECT_NEAR(cam->orthographicSize, 12.1875f, 1e-4f);
  // The angle is twice the arcsine of 0.5625 / aspect * 0.5: here 1.21875 * 0.5 = 0.609375, which
  // gives about 75.1 degrees.
  EXPECT_NEAR(cam->fieldOfView, 2 * std::asin(0.5625f / (1080.0f / 2340) * 0.5f) * 180 / 3.1415927f, 1e-3f);
  // A camera set by the scene data elsewhere is the one adjusted.
  Node* other = Load(R"({"name": "Other", "components": [{"type": "Camera"}]})");
  Node* p = Load(R"({"name": "P", "components": [{"type": "Camera", "fieldOfView": 33},
      {"type": "PerspectiveResize", "fov": 50, "target_camera": "/Other"}]})");
  // At the 9:16 reference shape the result equals the configured fov, so the named camera must
  // read exactly 50 and the one beside the component keeps its 33.
  engine.SetScreen(1080, 1920);
  Frames(1);
  EXPECT_FLOAT_EQ(other->GetComponent<Camera>()->fieldOfView, 50);
  EXPECT_FLOAT_EQ(p->GetComponent<Camera>()->fieldOfView, 33);
}

TEST_F(CameraKeeperTest, OrthographicResizeWithoutItsSizeNodeTellsAndKeepsTheSize) {
  LogCapture log;
  Node* n = Load(R"({"name": "Cam", "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 7},
      {"type": "OrthographicResize"}]})");
  Frames(3);
  EXPECT_FLOAT_EQ(n->GetComponent<Camera>()->orthographicSize, 7);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

// Up to a ratio of 0.7 the angle is 2 * asin(0.5625 / aspect * 0.5). For 700x1000 the argument is
// 0.4018, giving 47.38 degrees; for 900x3200 it reaches 1, giving 180. Above 0.7 the formula is
// skipped and the camera stays at 60.
TEST_F(CameraKeeperTest, PerspectiveResizeFieldOfViewByScreenShape) {
  Node* n = Load(R"({"name": "Cam", "components": [{"type": "Camera"}, {"type": "PerspectiveResize"}]})");
  auto* cam = n->GetComponent<Camera>();
  auto* resize = n->GetComponent<PerspectiveResize>();
  struct Case {
    int w, h;
    float fov, tolerance;
  } cases[] = {
      {1536, 2048, 60, 0},          // 0.75: above 0.7, unchanged
      {700, 1000, 47.38f, 0.01f},   // exactly 0.7
      {1080, 1920, 60, 1e-4f},      // the reference shape
      {1000, 2000, 68.46f, 0.01f},  // 0.5
      {900, 3200, 180, 1e-3f},      // 0.28125: the widest
      {500, 3000, 180, 1e-3f},      // narrower still: stays at the widest
  };
  for (const auto& c : cases) {
    engine.SetScreen(c.w, c.h);
    Frames(1);
    EXPECT_NEAR(cam->fieldOfView, c.fov, c.tolerance) << c.w << "x" << c.h;
    // Unlike the orthographic component, this one keeps the plain screen ratio, even for shapes
    // beyond its limits.
    EXPECT_FLOAT_EQ(resize->aspect, static_cast<float>(c.w) / static_cast<float>(c.h));
    // For 500x3000 the arcsine's argument would be 1.6875, outside its domain, and the result NaN
    // unless it is limited to 1 first.
    EXPECT_FALSE(std::isnan(resize->CalcFov()));
  }
}

TEST_F(CameraKeeperTest, BillboardFacesLikeTheMainCamera) {
  Node* b = Load(R"({"name": "Gauge", "rotation": [0, 30, 0], "components": [{"type": "Billboard"}]})");
  Quat before = b->rotation();
  Frames(1);
  EXPECT_EQ(b->rotation(), before);  // no camera: unchanged
  Node* cam = Load(R"({"name": "Main", "rotation": [40, 10, 0], "components": [{"type": "Camera", "main": true}]})");
  // A second camera with a higher depth, loaded later, must not be picked over the one flagged as
  // main.
  Load(R"({"name": "Side", "rotation": [0, 90, 0], "components": [{"type": "Camera", "depth": 5}]})");
  Frames(1);
  EXPECT_LT(Angle(b->rotation(), cam->rotation()), 0.01f);
}

}  // namespace
