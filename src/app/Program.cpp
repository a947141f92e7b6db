#include "app/Program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/App.h"
#include "app/Startup.h"
#include "game/PartRoot.h"
#include "app/AutoPlayer.h"
#include "game/PlayReport.h"
#include "map/CoursePreview.h"
#include "platform/scene/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/pointer_script.h"
#include "platform/scene/loader.h"
#include "platform/io/store.h"
#include "platform/io/summary.h"
#include "platform/run/frame_profile.h"
#include "platform/run/window_loop.h"

namespace {

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && !text.empty();
}

// Boot state and the part roots, as the summary reports them.
void SummariseBoot(const zl::Engine& engine) {
  nlohmann::json& boot = zl::Summary::Section("boot");
  Startup* startup = nullptr;
  App* app = nullptr;
  for (const auto& r : engine.roots()) {
    if (!startup) startup = r->GetComponentInChildren<Startup>(true);
    if (!app) app = r->GetComponentInChildren<App>(true);
  }
  boot["state"] = startup ? Startup::StateName(startup->current_state()) : "NONE";
  boot["frames"] = engine.frameCount();
  boot["ready_frame"] = startup ? startup->ready_frame() : 0;
  nlohmann::json roots = nlohmann::json::array();
  if (app) {
    for (const auto& child : app->node()->children()) {
      auto* root = child->GetComponent<PartRoot>();
      if (!root) continue;
      roots.push_back({{"name", child->name()}, {"active", child->activeSelf()}, {"mode", root->mode()}});
    }
  }
  zl::Summary::Root()["roots"] = roots;
}

std::string SummaryText() {
  const nlohmann::json& s = zl::Summary::Root();
  std::ostringstream out;
  out << "zestlow summary\n";
  if (s.contains("boot"))
    out << "  boot: " << s["boot"].value("state", "?") << " after " << s["boot"].value("frames", 0) << " frames\n";
  if (s.contains("roots"))
    for (const auto& r : s["roots"])
      out << "  root " << r.value("name", "?") << ": " << (r.value("active", false) ? "active" : "hidden")
          << ", mode \"" << r.value("mode", "") << "\"\n";
  if (s.contains("parts"))
    for (const auto& p : s["parts"])
      out << "  part " << p.value("kind", "?") << ": " << p.value("seconds", 0.0) << " s, energy "
          << p.value("energy", 0.0) << ", tufts " << p.value("tufts", 0) << ", coins " << p.value("coins", 0)
          << ", levels timer " << p["levels"].value("timer", 1) << " size " << p["levels"].value("size", 1)
          << " speed " << p["levels"].value("speed", 1) << "\n";
  if (s.contains("purchases"))
    for (const auto& p : s["purchases"])
      out << "  bought " << p.value("upgrade", "?") << " level " << p.value("level", 0) << " for "
          << p.value("price", 0) << " coins\n";
  if (s.contains("store")) out << "  store: " << s["store"].dump() << "\n";
  if (s.contains("course")) {
    const auto& c = s["course"];
    out << "  course " << c.value("sheet", "?") << ": " << c.value("objects", nlohmann::json::array()).size()
        << " objects, path length " << c.value("path_length", 0.0) << "\n";
  }
  if (s.contains("sound")) {
    const nlohmann::json& sound = s["sound"];
    int effects = 0;
    if (sound.contains("effects"))
      for (const auto& count : sound["effects"]) effects += count.get<int>();
    std::string music = sound.contains("music") && !sound["music"].empty() ? sound["music"].back().get<std::string>() : "silent";
    out << "  sound: " << effects << " effects played, music " << music << "\n";
  }
  return out.str();
}

}  // namespace

std::string ProgramUsage() {
  return "usage: zestlow [options]\n"
         "  --headless          play without a window, as fast as the machine allows\n"
         "  --seconds S         play S seconds of game time, then exit (required with --headless)\n"
         "  --scene FILE        load this scene file instead of the main scene\n"
         "  --script FILE       replay pointer events from FILE (see the README)\n"
         "  --summary FILE      write the run's summary as JSON to FILE\n"
         "  --data-dir DIR      keep the persistent store in DIR (default: " +
         zl::Store::DefaultDir().string() +
         ")\n"
         "  --assets DIR        look for packaged assets in DIR first\n"
         "  --autoplay          a built-in player drags the pointer\n"
         "  --dev               boot into the developer top menu (F1 in the window opens it too)\n"
         "  --quiet             no information lines on stderr\n"
         "  --course SHEET      show the course of a map sheet; headless, the marker runs it once\n"
         "  --screen WxH        the screen's size in pixels (a phone's shape; the window fits it on the desktop)\n"
         "  --safe-area X,Y,W,H the screen's safe area in pixels from the bottom left\n"
         "  --screenshots DIR   write PNG frames into DIR (headless too: drawn offscreen)\n"
         "  --every S           seconds of game time between screenshots (default 1)\n"
         "  --profile FILE      write each frame's logic, physics and rendering times to FILE (CSV)\n"
         "  --help              this text\n";
}

std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error) {
  ProgramOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--dev") {
      o.dev = true;
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.seconds) || o.seconds < 0) {
        error = "--seconds needs a number of seconds, got \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--summary") {
      if (!value(o.summary)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(o.data_dir)) return std::nullopt;
    } else if (a == "--assets") {
      if (!value(o.assets)) return std::nullopt;
    } else if (a == "--course") {
      if (!value(o.course)) return std::nullopt;
    } else if (a == "--screen") {
      if (!value(v)) return std::nullopt;
      if (!zl::ParseScreenSize(v, o.screen_w, o.screen_h)) {
        error = "--screen needs a size WxH in pixels, like 1080x2340, got \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--safe-area") {
      if (!value(v)) return std::nullopt;
      zl::Rect r;
      if (!zl::ParseSafeArea(v, r)) {
        error = "--safe-area needs X,Y,W,H in pixels, like 0,102,1125,2202, got \"" + v + "\"";
        return std::nullopt;
      }
      o.safe_area = r;
    } else if (a == "--screenshots") {
      if (!value(o.screenshots)) return std::nullopt;
    } else if (a == "--profile") {
      if (!value(o.profile)) return std::nullopt;
    } else if (a == "--every") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.screenshot_every) || !(o.screenshot_every > 0)) {
        error = "--every needs a positive number of seconds, got \"" + v + "\"";
        return std::nullopt;
      }
    } else {
      error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (o.headless && o.seconds < 0 && !o.help && o.course.empty()) {
    error = "--headless needs --seconds S";
    return std::nullopt;
  }
  return o;
}

int RunProgram(const std::vector<std::string>& args) {
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  auto parsed = ParseProgramOptions(args, error);
  if (!parsed) {
    std::cerr << "zestlow: " << error << "\n" << ProgramUsage();
    return 2;
  }
  const ProgramOptions& o = *parsed;
  if (o.help) {
    std::cout << ProgramUsage();
    return 0;
  }
  zl::Log::SetQuiet(o.quiet);
  if (!o.assets.empty()) zl::Assets::SetOverrideDir(o.assets);

  zl::Store store(o.data_dir.empty() ? zl::Store::DefaultDir() : std::filesystem::path(o.data_dir));
  zl::Store::SetCurrent(&store);
  zl::Summary::Reset();

  std::unique_ptr<zl::ScriptedPointer> script;
  if (!o.script.empty()) {
    auto loaded = zl::ScriptedPointer::Load(o.script, error);
    if (!loaded) {
      std::cerr << "zestlow: " << error << "\n";
      return 2;
    }
    script = std::make_unique<zl::ScriptedPointer>(std::move(*loaded));
  }

  // Sound plays on the machine's device, or on SDL's dummy driver where there is none.
  zl::AudioDevice audio(zl::AudioMixer::Main());
  AutoPlayer bot;
  auto engine_owner = std::make_unique<zl::Engine>();
  zl::Engine& engine = *engine_owner;
  std::optional<zl::FrameProfile> profile;
  if (!o.profile.empty()) profile.emplace(engine, started);
  if (o.headless) {
    engine.SetScreen(o.screen_w > 0 ? o.screen_w : 1080, o.screen_h > 0 ? o.screen_h : 1920);
    if (o.safe_area) engine.SetSafeArea(*o.safe_area);
  } else {
    engine.SetScreen(o.screen_w > 0 ? o.screen_w : 540, o.screen_h > 0 ? o.screen_h : 960);  // until the window opens
  }
  if (script)
    engine.SetPointerSource(script.get());
  else if (o.autoplay)
    engine.SetPointerSource(&bot);
  const char* default_scene = o.course.empty() ? "scenes/Main.json" : CoursePreview::kScene;
  std::filesystem::path scene = o.scene.empty() ? zl::Assets::Resolve(default_scene) : std::filesystem::path(o.scene);
  if (scene.empty()) {
    std::cerr << "zestlow: the scene " << default_scene << " is not in the assets\n";
    return 2;
  }
  try {
    zl::LoadSceneFile(scene);
  } catch (const zl::SceneDataError& e) {
    std::cerr << "zestlow: " << e.what() << "\n";
    return 2;
  }

  if (o.dev) {
    Startup* startup = nullptr;
    for (const auto& r : engine.roots())
      if (!startup) startup = r->GetComponentInChildren<Startup>(true);
    if (!startup) {
      std::cerr << "zestlow: the scene " << scene.string() << " has no Startup to boot into the developer menu\n";
      return 2;
    }
    startup->SetBootToDevTop(true);
  }

  double seconds = o.seconds;
  if (!o.course.empty()) {
    CoursePreview* preview = nullptr;
    for (const auto& r : engine.roots())
      if (!preview) preview = r->GetComponentInChildren<CoursePreview>(true);
    if (!preview) {
      std::cerr << "zestlow: the scene " << scene.string() << " has no CoursePreview\n";
      return 2;
    }
    preview->sheet = o.course;
    if (!preview->Build()) {
      std::cerr << "zestlow: " << preview->Error() << "\n";
      return 2;
    }
    // Headless, by default the marker runs the course once (and a frame more).
    if (seconds < 0) seconds = preview->PlaySeconds() + 0.1;
  }
  if (!o.headless) {
    zl::WindowRunOptions w;
    if (o.screen_w > 0) w.screen = std::make_pair(o.screen_w, o.screen_h);
    w.safe_area = o.safe_area;
    w.seconds = seconds;
    if (!o.screenshots.empty()) w.screenshots_dir = o.screenshots;
    w.screenshot_every = o.screenshot_every;
    w.use_mouse = script == nullptr && !o.autoplay;
    if (profile) w.profile = &*profile;
    w.on_developer_key = [&engine] {
      for (const auto& r : engine.roots())
        if (App* app = r->GetComponentInChildren<App>(true)) return app->StartDevTop();
    };
    int code = zl::RunWindow(engine, w);
    if (code != 0) return code;
  } else if (!o.screenshots.empty() || profile) {
    try {
      // Frame by frame, drawn offscreen when screenshots are asked for.
      std::optional<zl::ScreenshotTaker> shots;
      zl::Renderer* renderer = nullptr;
      if (!o.screenshots.empty()) {
        renderer = &zl::AddOffscreenRenderer(engine);
        shots.emplace(o.screenshots, o.screenshot_every);
      }
      const double end = engine.frameTime() + seconds;
      while (engine.frameTime() < end - 1e-9) {
        if (profile) profile->BeginFrame();
        engine.Frame(static_cast<float>(std::min(1.0 / 60, end - engine.frameTime())));
        if (profile) profile->EngineFrameDone();
        if (shots) shots->AfterFrame(engine, *renderer);
        if (profile) profile->EndFrame();
      }
    } catch (const std::exception& e) {
      std::cerr << "zestlow: " << e.what() << "\n";
      return 3;
    }
  } else {
    engine.RunFor(seconds);
  }

  if (profile && !profile->Write(o.profile, &error)) {
    std::cerr << "zestlow: " << error << "\n";
    return 2;
  }
  SummariseBoot(engine);
  engine_owner.reset();  // the game saves what it holds as it shuts down
  PlayReport::StoreAtExit();
  std::cout << SummaryText();
  if (!o.summary.empty()) {
    std::FILE* f = std::fopen(o.summary.c_str(), "w");
    if (!f) {
      std::cerr << "zestlow: cannot write the summary to " << o.summary << "\n";
      return 2;
    }
    std::string text = zl::Summary::Root().dump(2) + "\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return 0;
}
