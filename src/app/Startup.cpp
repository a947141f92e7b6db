/*
 * Carries the boot through a chain of states in which each update runs one state's step. INIT,
 * LOAD_DATA and START_SW pass control on by themselves; START_SW_WAIT stays until the SDK's report
 * calls OnSdkReady, which selects START_GAME. The update after that hands control to App and ends
 * in READY.
 */
#include "app/Startup.h"

#include "app/App.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/publisher_sdk.h"
#include "platform/scene/fields.h"

ZL_REGISTER(Startup) { t.Field("app_", &Startup::app_); }

const char* Startup::StateName(STATE s) {
  switch (s) {
    case STATE::NONE:
      return "NONE";
    case STATE::INIT:
      return "INIT";
    case STATE::LOAD_DATA:
      return "LOAD_DATA";
    case STATE::LOAD_DATA_WAIT:
      return "LOAD_DATA_WAIT";
    case STATE::START_SW:
      return "START_SW";
    case STATE::START_SW_WAIT:
      return "START_SW_WAIT";
    case STATE::START_GAME:
      return "START_GAME";
    case STATE::READY:
      return "READY";
    case STATE::ERROR_QUIT_WAIT:
      return "ERROR_QUIT_WAIT";
  }
  return "?";
}

void Startup::OnCreate() {
  zl::Screen::SetOrientation(zl::ScreenOrientation::Portrait);
  zl::Application::SetTargetFrameRate(60);
}

void Startup::OnStart() { current_state_ = STATE::INIT; }

void Startup::OnUpdate() {
  switch (current_state_) {
    case STATE::INIT:
      Update_INIT();
      break;
    case STATE::LOAD_DATA:
      Update_LOAD_DATA();
      break;
    case STATE::START_SW:
      Update_INIT_START_SW();
      break;
    case STATE::START_SW_WAIT:
      Update_INIT_WAIT_SW();
      break;
    case STATE::START_GAME:
      Update_START_GAME();
      break;
    case STATE::READY:
      Update_READY();
      break;
    // NONE, LOAD_DATA_WAIT and ERROR_QUIT_WAIT have no step, so an update in them changes nothing.
    default:
      break;
  }
}

void Startup::OnSdkReady() { current_state_ = STATE::START_GAME; }

void Startup::Update_INIT() { current_state_ = STATE::LOAD_DATA; }

// No game data is loaded during boot.
void Startup::Update_LOAD_DATA() { current_state_ = STATE::START_SW; }

void Startup::Update_INIT_START_SW() {
  // Set before Initialize: a ready report that arrives during that call moves the state on to
  // START_GAME, and setting the wait afterwards would overwrite it and leave the boot waiting.
  current_state_ = STATE::START_SW_WAIT;
  zl::PublisherSdk& sdk = zl::PublisherSdk::GetInstance();
  sdk.SetReadyListener(zl::BindWeak(this, &Startup::OnSdkReady));
  sdk.Initialize(nullptr);
}

// No time-out: the game waits for the SDK.
void Startup::Update_INIT_WAIT_SW() {}

void Startup::Update_START_GAME() {
  if (App* app = app_.get()) {
    if (boot_to_dev_top_)
      app->StartDevTop();
    else
      app->StartGame();
  } else {
    zl::Log::Error("Startup: the scene gives no App to start (field app_)");
  }
  // Reached without an App too, so the error above is logged once and not again on each frame.
  current_state_ = STATE::READY;
  ready_frame_ = zl::Time::frameCount();
}

void Startup::Update_READY() {}
