#pragma once
// Boot: fixes portrait and 60 frames per second, brings up the publisher SDK, waits for its
// ready report and then starts the game through App. Stepped once a frame.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"

class App;

class Startup : public zl::Component {
  ZL_COMPONENT(Startup)
 public:
  enum class STATE : int32_t {
    NONE = 0,
    INIT = 1,
    LOAD_DATA = 2,
    LOAD_DATA_WAIT = 3,
    START_SW = 4,
    START_SW_WAIT = 5,
    START_GAME = 6,
    READY = 7,
    ERROR_QUIT_WAIT = 8,
  };
  static const char* StateName(STATE s);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  // The publisher SDK's ready listener: only stores the state; the next frame starts the game.
  void OnSdkReady();

  // Set before the first frame to boot into the developer top menu instead of the game.
  void SetBootToDevTop(bool on) { boot_to_dev_top_ = on; }
  bool boot_to_dev_top() const { return boot_to_dev_top_; }

  STATE current_state() const { return current_state_; }
  // Frame number in which the sequence last reached READY (0 before).
  int64_t ready_frame() const { return ready_frame_; }

 private:
  void Update_INIT();
  void Update_LOAD_DATA();
  void Update_INIT_START_SW();
  void Update_INIT_WAIT_SW();
  void Update_START_GAME();
  void Update_READY();

  zl::Ref<App> app_;
  STATE current_state_ = STATE::NONE;
  int64_t ready_frame_ = 0;
  bool boot_to_dev_top_ = false;
};
