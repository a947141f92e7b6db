#include <gtest/gtest.h>

#include "Easing/Ease.h"
#include "platform/anim/controller.h"

// Every easing curve of the game is offered to animation clips under its type's name.
TEST(EasingCurves, EveryCurveIsRegisteredUnderItsName) {
  struct Named {
    const char* name;
    Easing::EaseType type;
  };
  const Named curves[] = {{"Linear", Easing::EaseType::Linear},         {"InOutSine", Easing::EaseType::InOutSine},
                          {"OutQuad", Easing::EaseType::OutQuad},       {"InOutCubic", Easing::EaseType::InOutCubic},
                          {"OutExpo", Easing::EaseType::OutExpo},       {"InElastic", Easing::EaseType::InElastic},
                          {"OutElastic", Easing::EaseType::OutElastic}, {"InBack", Easing::EaseType::InBack},
                          {"OutBack", Easing::EaseType::OutBack},       {"InOutBack", Easing::EaseType::InOutBack},
                          {"InBounce", Easing::EaseType::InBounce},     {"InOutBounce", Easing::EaseType::InOutBounce}};
  for (const auto& c : curves) {
    const zl::AnimEasing::Curve* fn = zl::AnimEasing::Find(c.name);
    ASSERT_NE(fn, nullptr) << c.name;
    for (float u : {0.0f, 0.3f, 0.58f, 1.0f})
      EXPECT_FLOAT_EQ((*fn)(u), Easing::Ease::Eval(c.type, u, 0.0f, 1.0f)) << c.name << " at " << u;
  }
  // The names follow the type numbers to the last one.
  const zl::AnimEasing::Curve* last = zl::AnimEasing::Find("InOutBounce");
  EXPECT_FLOAT_EQ((*last)(0.25f), Easing::Ease::Eval(static_cast<Easing::EaseType>(30), 0.25f, 0.0f, 1.0f));
  EXPECT_EQ(zl::AnimEasing::Find("outback"), nullptr);  // names are exact
}

TEST(EasingCurves, OvershootReachesTheAnimatedValue) {
  // OutBack overshoots: a clip easing a scale from 1 to 2 goes past 2 on the way.
  const zl::AnimEasing::Curve* fn = zl::AnimEasing::Find("OutBack");
  ASSERT_NE(fn, nullptr);
  EXPECT_GT((*fn)(0.58f), 1.09f);
  EXPECT_FLOAT_EQ((*fn)(1.0f), 1.0f);
}
