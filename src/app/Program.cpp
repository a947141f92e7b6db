#include "app/Program.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "app/App.h"
#include "app/AutoPlayer.h"
#include "app/FrameProfile.h"
#include "app/ReleaseVersion.h"
#include "app/Startup.h"
#include "app/StoreNotice.h"
#include "game/PartRoot.h"
#include "game/PlayReport.h"
#include "game/Upgrades.h"
#include "map/CoursePreview.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/platform.h"
#include "platform/core/random.h"
#include "platform/io/instance_lock.h"
#include "platform/io/pointer_script.h"
#include "platform/io/store.h"
#include "platform/io/summary.h"
#include "platform/render/font.h"
#include "platform/render/renderer.h"
#include "platform/run/stop_signal.h"
#include "platform/run/window_loop.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"

namespace {

constexpr const char* kProgramName = "zestlow";  // the data folder's name
constexpr const char* kWindowTitle = "Zestlow";

// A plain decimal number ("2", "0.5", "1e3"): no hexadecimal, no "nan" or "inf", nothing too
// large for a double.
bool ParseNumber(const std::string& text, double& out) {
  // The filter has to come before strtod, which by itself would also skip leading spaces and
  // accept "0x10" or "inf".
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // Text left over means a refusal: "1e" stops at the "e" and "-" converts nothing. "1e999" is
  // read to its end but overflows to infinity, which isfinite catches.
  return *end == '\0' && std::isfinite(out);
}

// Decimal digits only, within [min, max].
template <class Int>
bool ParseWhole(const std::string& text, Int min, Int max, Int& out) {
  // "12x" fails because end stops at the "x", and an overflow shows in ec. A number that parses
  // but lies outside the range has already been written to out when false is returned, so callers
  // must not use out after a refusal.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

// The screen of a headless run, in pixels: the portrait reference; and the window's first size.
constexpr std::pair<int, int> kHeadlessScreen{1080, 1920};
constexpr std::pair<int, int> kFirstWindowSize{540, 960};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal";
  }
}

// Headless frames until `seconds` of game time have passed or a stop signal came. The
// store writes of one frame go to disk together, in one transaction.
void PlayHeadless(zl::Engine& engine, double seconds, const std::function<void()>& after_frame, FrameProfile* profile) {
  // The span counts from the engine's present time, not from zero. The 1e-9 below absorbs rounding
  // in the summed frame times; without it a sum a hair short of end would play one more, nearly
  // empty frame.
  const double end = engine.frameTime() + seconds;
  while (engine.frameTime() < end - 1e-9 && !zl::StopSignal::Received()) {
    // Lives for one pass of the loop and closes after EndFrame, so the time spent closing it is
    // not in that frame's profile row.
    zl::Store::Batch frame_writes(zl::Store::Get());
    if (profile) profile->BeginFrame();
    engine.Frame(zl::FixedFrameDelta(engine.frameTime(), end));
    if (profile) profile->EngineFrameDone();
    if (after_frame) after_frame();
    if (profile) profile->EndFrame();
  }
}

// Boot state and the part roots, as the summary reports them.
void SummariseBoot(const zl::Engine& engine) {
  // Needs the engine alive, as it walks the node tree. Startup and App may sit under different
  // roots, so each is searched for separately and the first one found is kept.
  nlohmann::json& boot = zl::Summary::Section("boot");
  Startup* startup = nullptr;
  App* app = nullptr;
  for (const auto& r : engine.roots()) {
    if (!startup) startup = r->GetComponentInChildren<Startup>(true);
    if (!app) app = r->GetComponentInChildren<App>(true);
  }
  // A scene without a Startup, such as one given with --scene, reports "NONE" and ready frame 0
  // instead of failing.
  boot["state"] = startup ? Startup::StateName(startup->current_state()) : "NONE";
  boot["frames"] = engine.frameCount();
  boot["ready_frame"] = startup ? startup->ready_frame() : 0;
  nlohmann::json roots = nlohmann::json::array();
  // Only direct children of the App's node that carry a PartRoot are listed. Without an App the
  // array stays empty but is still written.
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
  if (s.contains("seed")) out << "  seed: " << s["seed"].get<uint64_t>() << "\n";
  if (s.contains("boot"))
    out << "  boot: " << s["boot"].value("state", "?") << " on frame " << s["boot"].value("ready_frame", 0) << " of "
        << s["boot"].value("frames", 0) << "\n";
  if (s.contains("roots"))
    for (const auto& r : s["roots"])
      out << "  root " << r.value("name", "?") << ": " << (r.value("active", false) ? "active" : "hidden")
          << ", mode \"" << r.value("mode", "") << "\"\n";
  if (s.contains("parts"))
    for (const auto& p : s["parts"]) {
      out << "  part " << p.value("kind", "?") << ": " << p.value("seconds", 0.0) << " s, energy "
          << p.value("energy", 0.0) << ", tufts " << p.value("tufts", 0) << ", coins " << p.value("coins", 0)
          << ", levels";
      for (const Upgrade& u : Upgrades()) out << " " << u.key << " " << p["levels"].value(u.key, 1);
      out << (p.contains("mower_height") ? ", mower height " + p["mower_height"].dump() : "") << "\n";
    }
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
    std::string music =
        sound.contains("music") && !sound["music"].empty() ? sound["music"].back().get<std::string>() : "silent";
    out << "  sound: " << effects << " effects played, music " << music << "\n";
  }
  return out.str();
}

// One command-line option: its name, the placeholder of its value (none for a switch), its
// line in the usage and what it does with the value (an empty answer, or what is wrong).
struct OptionSpec {
  // Includes the dashes, since FindOption compares it with the whole name as typed.
  const char* name;
  // Null marks a switch: the parser then refuses "--name=value" and leaves the next argument
  // alone.
  const char* value;
  std::string help;
  std::function<std::string(ProgramOptions&, const std::string& value)> apply;
};

// A switch that sets one flag.
OptionSpec Switch(const char* name, bool ProgramOptions::*flag, std::string help) {
  return {name, nullptr, std::move(help), [flag](ProgramOptions& o, const std::string&) {
            o.*flag = true;
            return std::string();
          }};
}
// An option whose value (a file, a folder, a name) is kept as it is; it cannot be empty.
OptionSpec Text(const char* name, const char* value, std::string ProgramOptions::*field, std::string help) {
  return {name, value, std::move(help), [name, value, field](ProgramOptions& o, const std::string& v) {
            if (v.empty()) return std::string(name) + " needs a value (" + value + "), got \"\"";
            o.*field = v;
            return std::string();
          }};
}
// An option whose value is a number of seconds; `positive` refuses 0.
OptionSpec Seconds(const char* name, double ProgramOptions::*field, bool positive, std::string help) {
  return {name, "S", std::move(help), [name, field, positive](ProgramOptions& o, const std::string& v) {
            double s = 0;
            if (!ParseNumber(v, s) || s < 0 || (positive && !(s > 0)))
              return std::string(name) +
                     (positive ? " needs a positive number of seconds" : " needs a number of seconds") + ", got \"" +
                     v + "\"";
            o.*field = s;
            return std::string();
          }};
}

const std::vector<OptionSpec>& Options() {
  static const std::vector<OptionSpec> options = {
      Switch("--headless", &ProgramOptions::headless, "play without a window, as fast as the machine allows"),
      Seconds("--seconds", &ProgramOptions::seconds, false,
              "play S seconds of game time, then exit (required with --headless)"),
      Text("--scene", "FILE", &ProgramOptions::scene, "load this scene file instead of the main scene"),
      Text("--script", "FILE", &ProgramOptions::script, "replay pointer events from FILE (see the README)"),
      Text("--summary", "FILE", &ProgramOptions::summary, "write the run's summary as JSON to FILE"),
      Text("--data-dir", "DIR", &ProgramOptions::data_dir,
           "keep the persistent store and the log files in DIR (default: " +
               zl::Store::DefaultDir(kProgramName).string() + ")"),
      Text("--assets", "DIR", &ProgramOptions::assets, "look for packaged assets in DIR first"),
      Switch("--autoplay", &ProgramOptions::autoplay, "a built-in player drags the pointer"),
      Switch("--dev", &ProgramOptions::dev, "boot into the developer top menu (F1 in the window opens it too)"),
      Switch("--quiet", &ProgramOptions::quiet, "no information lines on stderr (the log file still gets them)"),
      Text("--course", "SHEET", &ProgramOptions::course,
           "show the course of a map sheet; headless, the marker runs it once"),
      {"--screen", "WxH", "the screen's size in pixels (a phone's shape; the window fits it on the desktop)",
       [](ProgramOptions& o, const std::string& v) {
         return zl::ParseScreenSize(v, o.screen_w, o.screen_h)
                    ? std::string()
                    : "--screen needs a size WxH in pixels, each from 1 to " + std::to_string(zl::kMaxScreenSide) +
                          ", like 1080x2340, got \"" + v + "\"";
       }},
      {"--safe-area", "X,Y,W,H", "the screen's safe area in pixels from the bottom left",
       [](ProgramOptions& o, const std::string& v) {
         zl::Rect r;
         if (!zl::ParseSafeArea(v, r))
           return "--safe-area needs X,Y,W,H in pixels, like 0,102,1125,2202, got \"" + v + "\"";
         o.safe_area = r;
         return std::string();
       }},
      Text("--screenshots", "DIR", &ProgramOptions::screenshots,
           "write PNG frames into DIR (headless too: drawn offscreen)"),
      Seconds("--every", &ProgramOptions::screenshot_every, true,
              "seconds of game time between screenshots (default 1)"),
      Text("--profile", "FILE", &ProgramOptions::profile,
           "write each frame's logic, physics and rendering times to FILE (CSV), a row as it ends"),
      {"--seed", "N", "seed of the random generator (default: a fresh one; the summary names it)",
       [](ProgramOptions& o, const std::string& v) {
         uint64_t seed = 0;
         if (!ParseWhole<uint64_t>(v, 0, UINT64_MAX, seed))
           return "--seed needs a whole number from 0 to " + std::to_string(UINT64_MAX) + ", got \"" + v + "\"";
         o.seed = seed;
         return std::string();
       }},
      {"--fps", "N", "the window's frame rate (default: the game's, 60)",
       [](ProgramOptions& o, const std::string& v) {
         return ParseWhole(v, 1, 1000, o.fps)
                    ? std::string()
                    : "--fps needs a whole number of frames per second from 1 to 1000, got \"" + v + "\"";
       }},
      Switch("--no-vsync", &ProgramOptions::no_vsync,
             "do not wait for the display's refresh (for measuring; the frame cap stays)"),
      {"--render-scale", "S",
       "draw the 3D world at S times the screen's width and height, 0.1 to 1 (the UI stays at the screen's "
       "pixels; default: auto, within " +
           std::to_string(zl::Renderer::kWorldPixelBudget / 1000) + " thousand pixels)",
       [](ProgramOptions& o, const std::string& v) {
         double s = 0;
         if (v == "auto") {
           o.render_scale = zl::Renderer::kAutoRenderScale;
         } else if (ParseNumber(v, s) && s >= 0.1 && s <= 1) {
           o.render_scale = static_cast<float>(s);
         } else {
           return "--render-scale needs auto or a number from 0.1 to 1, got \"" + v + "\"";
         }
         return std::string();
       }},
      Switch("--help", &ProgramOptions::help, "this text (also -h)"),
  };
  return options;
}

// Names must match in full; there are no abbreviations. Null means the option is unknown.
const OptionSpec* FindOption(std::string_view name) {
  if (name == "-h") name = "--help";
  for (const OptionSpec& spec : Options())
    if (name == spec.name) return &spec;
  return nullptr;
}

// The window's place between launches, with the other settings in the store.
constexpr const char* kWindowKeys[] = {"WindowX", "WindowY", "WindowWidth", "WindowHeight", "WindowFullscreen"};

// All five keys or nothing: with one of them absent the whole place is dropped, so a window is
// never placed from a mix of stored and default numbers.
std::optional<zl::WindowPlace> LoadWindowPlace(const zl::Store& store) {
  for (const char* key : kWindowKeys)
    if (!store.HasKey(key)) return std::nullopt;
  return zl::WindowPlace{store.GetInt("WindowX"), store.GetInt("WindowY"), store.GetInt("WindowWidth"),
                         store.GetInt("WindowHeight"), store.GetInt("WindowFullscreen") != 0};
}

void SaveWindowPlace(zl::Store& store, const zl::WindowPlace& place) {
  zl::Store::Batch together(store);
  // The order must match kWindowKeys, as the loop pairs the two arrays by index. Fullscreen is
  // stored as 1 or 0 and read back as "not 0".
  const int values[] = {place.x, place.y, place.width, place.height, place.fullscreen ? 1 : 0};
  for (size_t i = 0; i < std::size(values); ++i) store.SetInt(kWindowKeys[i], values[i]);
}

// What keeps the files the run writes at its end from being written, found before it plays.
std::string OutputFilesProblem(const ProgramOptions& o) {
  const std::pair<const char*, const std::string*> outputs[] = {{"the summary", &o.summary},
                                                                {"the profile", &o.profile}};
  for (const auto& [what, file] : outputs) {
    if (file->empty()) continue;
    const std::filesystem::path path(*file);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
      return std::string("cannot write ") + what + " to " + *file + ": it is a folder";
    if (!std::filesystem::is_directory(folder, ec))
      return std::string("cannot write ") + what + " to " + *file + ": the folder " + folder.string() +
             " does not exist";
  }
  return {};
}

// A reason the run cannot go on: one line on stderr, and in the log file.
void Fail(const std::string& reason) {
  std::cerr << "zestlow: " << zl::Log::OneLine(reason) << "\n";
  zl::Log::ToFile(zl::LogLevel::Error, reason);
}

// Everything after the options: start-up, the run in the window or headless, the summary.
int RunGame(const ProgramOptions& o, const std::filesystem::path& data_dir);

// When the program started (its first call), for the start-up time in the profile.
std::chrono::steady_clock::time_point ProgramStart() {
  // A function-local static is set on the first call and returned unchanged after that, so
  // RunProgram has to call this before it does anything else.
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

// The run's log file in the data directory, from the options on to the exit.
class ProgramLogFile {
 public:
  ProgramLogFile(const std::filesystem::path& data_dir, const std::vector<std::string>& args) {
    std::string error;
    // An empty answer means that no file was opened, with the reason in error.
    if (zl::Log::OpenFile(data_dir / "logs", kRunsKept, error).empty()) {
      zl::Log::Error(error);  // the game still plays; only the file is missing
      return;
    }
    std::string line = std::string("zestlow ") + ReleaseVersion::VERSION + " started:";
    for (const std::string& a : args) line += " " + a;
    zl::Log::ToFile(zl::LogLevel::Info, line);
  }
  ~ProgramLogFile() { zl::Log::CloseFile(); }

 private:
  static constexpr int kRunsKept = 5;
};

}  // namespace

std::string ProgramUsage() {
  std::string out = "usage: zestlow [options]   (an option's value may also follow \"=\": --seconds=5)\n";
  for (const OptionSpec& spec : Options()) {
    std::string left = std::string("  ") + spec.name + (spec.value ? std::string(" ") + spec.value : "");
    // Pads the left column to 22 characters, with at least one space before the help. "
    // --headless" has 12 and gets ten spaces; "  --safe-area X,Y,W,H" has 21 and gets one. A
    // longer entry would push its own help to the right instead of being cut.
    left.resize(std::max<size_t>(left.size() + 1, 22), ' ');
    out += left + spec.help + "\n";
  }
  return out;
}

std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error) {
  ProgramOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    std::string name = arg.substr(0, eq);
    const OptionSpec* spec = FindOption(name);
    if (!spec) {
      error = "unknown option \"" + name + "\"";
      return std::nullopt;
    }
    std::string value;
    if (eq != std::string::npos) {
      if (!spec->value) {
        error = name + " takes no value, got \"" + arg.substr(eq + 1) + "\"";
        return std::nullopt;
      }
      value = arg.substr(eq + 1);
    } else if (spec->value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value (" + spec->value + ")";
        return std::nullopt;
      }
      value = args[++i];
    }
    error = spec->apply(o, value);
    if (!error.empty()) return std::nullopt;
  }
  if (o.headless && o.seconds < 0 && !o.help && o.course.empty()) {
    error = "--headless needs --seconds S";
    return std::nullopt;
  }
  if (o.safe_area) {
    // Within the screen the run starts with: --screen's, else the headless one (a replay or
    // the bot in a window plays on it too), else the window's first size.
    const bool reference = o.headless || !o.script.empty() || o.autoplay;
    const int w = o.screen_w > 0 ? o.screen_w : reference ? kHeadlessScreen.first : kFirstWindowSize.first;
    const int h = o.screen_h > 0 ? o.screen_h : reference ? kHeadlessScreen.second : kFirstWindowSize.second;
    const zl::Rect& r = *o.safe_area;
    if (r.x + r.width > static_cast<float>(w) || r.y + r.height > static_cast<float>(h)) {
      error = "--safe-area " + std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) +
              "," + std::to_string(static_cast<int>(r.width)) + "," + std::to_string(static_cast<int>(r.height)) +
              " reaches beyond the screen of " + std::to_string(w) + "x" + std::to_string(h) +
              " pixels (--screen WxH gives another)";
      return std::nullopt;
    }
  }
  return o;
}

int RunProgram(const std::vector<std::string>& args) {
  ProgramStart();
  zl::StopSignal::Install();  // from here on a signal ends the run at the end of a frame
  std::string error;
  auto parsed = ParseProgramOptions(args, error);
  if (!parsed) {
    // The page's address carries the browser's options (?--name=value), so it names that way.
    std::cerr << "zestlow: " << error
              << (zl::kInBrowser
                      ? " (the page's address takes options as ?--name=value; ?--help prints them in the console)"
                      : " (zestlow --help lists the options)")
              << "\n";
    return 2;
  }
  const ProgramOptions& o = *parsed;
  if (o.help) {
    std::cout << ProgramUsage();
    return 0;
  }
  zl::Log::SetQuiet(o.quiet);
  if (std::string why = OutputFilesProblem(o); !why.empty()) {
    std::cerr << "zestlow: " << zl::Log::OneLine(why) << "\n";
    return 2;
  }
  const std::filesystem::path data_dir =
      o.data_dir.empty() ? zl::Store::DefaultDir(kProgramName) : std::filesystem::path(o.data_dir);
  // One game per data folder: a second one leaves the folder (its log files too) as it found it.
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec || !std::filesystem::is_directory(data_dir)) {
    std::cerr << "zestlow: cannot create the data folder " << data_dir.string() << (ec ? ": " + ec.message() : "")
              << "\n";
    return 2;
  }
  std::optional<zl::InstanceLock> instance;
  switch (zl::InstanceLock::Take(data_dir, instance, error)) {
    case zl::InstanceLock::Outcome::Taken:
      break;
    case zl::InstanceLock::Outcome::HeldElsewhere:
      std::cerr << "zestlow: " << error << "\n";
      return kExitAnotherCopy;
    case zl::InstanceLock::Outcome::Failed:
      std::cerr << "zestlow: " << error << "\n";
      return 2;
    case zl::InstanceLock::Outcome::ReadOnlyFolder:
      zl::Log::Info(error);
      break;
  }
  ProgramLogFile log_file(data_dir, args);
  int code = 1;
  try {
    code = RunGame(o, data_dir);
  } catch (const std::exception& e) {
    // What the run held was saved as it unwound; the log file says what stopped it.
    zl::Log::Error(std::string("fatal: the program stopped on an uncaught fault: ") + e.what());
  }
  zl::Log::ToFile(zl::LogLevel::Info, "zestlow ended with exit status " + std::to_string(code));
  return code;
}

namespace {

// The first component of type T in the scene, hidden nodes included.
template <class T>
T* FindInScene(const zl::Engine& engine) {
  for (const auto& r : engine.roots())
    if (T* t = r->GetComponentInChildren<T>(true)) return t;
  return nullptr;
}

// One run of the game, in the order of its steps: the assets and the replay, the store, the
// seed, the engine and its profile, the scene (built while the window opens), the start options (--dev,
// --course), the play in the window or headless, and the summary. A step answers 0 to go
// on, or the exit status that ends the run there.
//
// The run lives on the heap: in the browser the window loop never returns and the stack it
// was called from is reused, while what the run holds lives on with the page.
// The store's last writes. What it cannot write is kept beside it for the next start (the
// log says so); progress that could be kept nowhere is the run's failure.
int CloseStore(zl::Store& store) {
  zl::Store::Closing closing = store.Close();
  if (closing.outcome == zl::Store::Closing::Outcome::Lost) {
    Fail(closing.message);
    return kExitProgressLost;
  }
  if (closing.outcome == zl::Store::Closing::Outcome::Kept) zl::Log::Error("store: " + closing.message);
  return 0;
}

class GameRun {
 public:
  GameRun(const ProgramOptions& o, std::filesystem::path data_dir) : o_(o), data_dir_(std::move(data_dir)) {}

  int Play() {
    if (int code = UseAssets()) return code;
    if (int code = LoadReplay()) return code;
    if (int code = OpenStore()) return code;
    SeedRandom();
    MakeEngine();
    if (int code = OpenProfile()) return code;
    if (int code = FindScene()) return code;
    if (int code = OpenWindowWhileTheSceneBuilds()) return code;
    if (int code = AdoptScene()) return code;
    if (int code = ApplyStartOptions()) return code;
    if (int code = o_.headless ? PlayWithoutWindow() : PlayInWindow()) return code;
    return Report();
  }

 private:
  // --assets: a folder searched before the packaged assets.
  int UseAssets() {
    if (!o_.assets.empty()) {
      if (!std::filesystem::is_directory(o_.assets)) {
        Fail("the assets folder " + o_.assets + " does not exist");
        return 2;
      }
      zl::Assets::SetOverrideDir(o_.assets);
    }
    std::string asset_dirs;
    for (const auto& dir : zl::Assets::SearchDirs()) asset_dirs += (asset_dirs.empty() ? "" : ", ") + dir.string();
    zl::Log::Info("assets from " + asset_dirs);
    return 0;
  }

  // --script: the pointer events to replay.
  int LoadReplay() {
    if (o_.script.empty()) return 0;
    if (std::filesystem::is_directory(o_.script)) {
      Fail("the replay " + o_.script + " is a folder, not a file");
      return 2;
    }
    std::string error;
    auto loaded = zl::ScriptedPointer::Load(o_.script, error);
    if (!loaded) {
      Fail(error);
      return 2;
    }
    script_ = std::make_unique<zl::ScriptedPointer>(std::move(*loaded));
    return 0;
  }

  int OpenStore() {
    try {
      zl::Store::Waits waits;
      waits.give_up = [] { return zl::StopSignal::Received() != 0; };
      store_ = std::make_unique<zl::Store>(data_dir_, waits);
    } catch (const zl::StoreBusyError& e) {
      if (int sig = zl::StopSignal::Received()) {
        Fail(std::string("stopped by ") + SignalName(sig) + " while waiting for the store: " + e.what());
        return zl::StopSignal::ExitCode();
      }
      Fail(std::string(e.what()) + "; start the game again once it is free");
      return kExitStoreBusy;
    }
    zl::Store::SetCurrent(store_.get());
    return 0;
  }

  // Seeded before the scene loads, and named in the summary, so that any run can be replayed.
  void SeedRandom() {
    const uint64_t seed = o_.seed ? *o_.seed : std::random_device{}();
    zl::Random::Seed(seed);
    zl::Summary::Reset();
    zl::Summary::Root()["seed"] = seed;
  }

  // The engine with its screen and its finger (a replay, the built-in player, or the mouse).
  void MakeEngine() {
    // Sound plays on the machine's device, or on SDL's dummy driver where there is none.
    audio_ = std::make_unique<zl::AudioDevice>(zl::AudioMixer::Main());
    bot_ = std::make_unique<AutoPlayer>();
    engine_ = std::make_unique<zl::Engine>();
    if (o_.headless) {
      engine_->SetScreen(o_.screen_w > 0 ? o_.screen_w : kHeadlessScreen.first,
                         o_.screen_h > 0 ? o_.screen_h : kHeadlessScreen.second);
      if (o_.safe_area) engine_->SetSafeArea(*o_.safe_area);
    } else {
      engine_->SetScreen(o_.screen_w > 0 ? o_.screen_w : kFirstWindowSize.first,
                         o_.screen_h > 0 ? o_.screen_h : kFirstWindowSize.second);  // until the window opens
    }
    if (script_)
      engine_->SetPointerSource(script_.get());
    else if (o_.autoplay)
      engine_->SetPointerSource(bot_.get());
  }

  // --profile: the file is started before the game, and each frame adds its row as it ends.
  int OpenProfile() {
    if (o_.profile.empty()) return 0;
    std::string error;
    if (!profile_.emplace(*engine_, ProgramStart()).Open(o_.profile, &error)) {
      Fail(error);
      return 2;
    }
    return 0;
  }

  int FindScene() {
    const char* default_scene = o_.course.empty() ? "scenes/Main.json" : CoursePreview::kScene;
    scene_ = o_.scene.empty() ? zl::Assets::Resolve(default_scene) : std::filesystem::path(o_.scene);
    if (scene_.empty()) {
      Fail(std::string("the scene ") + default_scene + " is not in the assets");
      return 2;
    }
    return 0;
  }

  // In a window the scene is built on a worker thread, from when SDL's video has started,
  // while this one opens the window and its OpenGL context (they take about as long);
  // headless it is built by AdoptScene.
  int OpenWindowWhileTheSceneBuilds() {
    if (o_.headless) return 0;
    w_.title = kWindowTitle;
    if (o_.screen_w > 0) w_.screen = std::make_pair(o_.screen_w, o_.screen_h);
    // A replay or the bot plays the headless game: its fixed frames on its screen (the
    // window shows it scaled), since where the bot aims depends on the screen's pixels.
    w_.fixed_steps = script_ != nullptr || o_.autoplay;
    if (w_.fixed_steps && !w_.screen) w_.screen = kHeadlessScreen;
    w_.vsync = !o_.no_vsync;
    w_.render_scale = o_.render_scale;
    w_.place = LoadWindowPlace(*store_);
    zl::SkipComposeTable();  // before the worker starts: it changes the environment
    try {
      window_ = zl::OpenRunWindow(w_, [this] {
        built_ = std::async(zl::kAsideLaunch, [this] { return zl::BuildSceneFile(scene_); });
        // Making the glyphs of the first texts would cost the first frame some 15 ms: the
        // printable ASCII ones are made aside too (nothing else touches the font before the
        // window loop runs).
        if (!zl::kInBrowser) glyphs_ = std::async(std::launch::async, MakeAsciiGlyphs);
      });
    } catch (const std::exception& e) {
      zl::Log::Error(e.what());
      return 3;
    }
    return 0;
  }

  static void MakeAsciiGlyphs() {
    if (auto font = zl::Font::Default())
      for (char32_t c = U' '; c <= U'~'; ++c) font->Glyph(c);
  }

  int AdoptScene() {
    if (!built_.valid()) built_ = std::async(std::launch::deferred, [this] { return zl::BuildSceneFile(scene_); });
    try {
      zl::AdoptScene(built_.get());
    } catch (const zl::SceneDataError& e) {
      Fail(e.what());
      return 2;
    }
    StoreNotice::Add();
    return 0;
  }

  // --dev boots into the developer menu; --course shows a map sheet's course (and, headless,
  // plays it once by default).
  int ApplyStartOptions() {
    if (o_.dev) {
      Startup* startup = FindInScene<Startup>(*engine_);
      if (!startup) {
        Fail(std::string("the scene ") + scene_.string() + " has no Startup to boot into the developer menu");
        return 2;
      }
      startup->SetBootToDevTop(true);
    }
    seconds_ = o_.seconds;
    if (!o_.course.empty()) {
      CoursePreview* preview = FindInScene<CoursePreview>(*engine_);
      if (!preview) {
        Fail(std::string("the scene ") + scene_.string() + " has no CoursePreview");
        return 2;
      }
      preview->sheet = o_.course;
      if (!preview->Build()) {
        Fail(preview->Error());
        return 2;
      }
      // Headless, by default the marker runs the course once (and a frame more).
      if (seconds_ < 0) seconds_ = preview->PlaySeconds() + 0.1;
    }
    return 0;
  }

  int PlayInWindow() {
    w_.fps = o_.fps;
    w_.safe_area = o_.safe_area;
    w_.seconds = seconds_;
    if (!o_.screenshots.empty()) w_.screenshots_dir = o_.screenshots;
    w_.screenshot_every = o_.screenshot_every;
    w_.use_mouse = script_ == nullptr && !o_.autoplay;
    w_.on_close = [store = store_.get()](const zl::WindowPlace& place) { SaveWindowPlace(*store, place); };
    w_.on_pause = [audio = audio_.get()](bool paused) { audio->SetPaused(paused); };
    if (profile_) w_.frame_observer = &*profile_;
    w_.on_developer_key = [engine = engine_.get()] {
      if (App* app = FindInScene<App>(*engine)) app->ToggleDevTop();
    };
    if (glyphs_.valid()) glyphs_.get();
    return zl::RunWindow(*engine_, w_, std::move(window_));
  }

  int PlayWithoutWindow() {
    zl::Renderer* renderer = nullptr;
    std::optional<zl::ScreenshotTaker> shots;
    if (!o_.screenshots.empty()) {
      try {
        renderer = &zl::AddOffscreenRenderer(*engine_);
        renderer->SetRenderScale(o_.render_scale);
        shots.emplace(o_.screenshots, o_.screenshot_every);
      } catch (const std::exception& e) {
        Fail(e.what());
        return 3;
      }
    }
    PlayHeadless(
        *engine_, seconds_,
        [&] {
          if (shots) shots->AfterFrame(*engine_, *renderer);
        },
        profile_ ? &*profile_ : nullptr);
    return 0;
  }

  // The profile, the game's last saves as it shuts down, and the summary on stdout and in
  // --summary's file.
  int Report() {
    std::string error;
    if (profile_ && !profile_->Close(&error)) {
      Fail(error);
      return 2;
    }
    SummariseBoot(*engine_);
    if (int sig = zl::StopSignal::Received()) zl::Summary::Root()["stopped_by"] = SignalName(sig);
    engine_.reset();  // the game saves what it holds as it shuts down
    PlayReport::StoreAtExit();
    std::cout << SummaryText();
    if (!o_.summary.empty()) {
      std::FILE* f = std::fopen(o_.summary.c_str(), "w");
      if (!f) {
        Fail(std::string("cannot write the summary to ") + o_.summary);
        return 2;
      }
      std::string text = zl::Summary::Root().dump(2) + "\n";
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    audio_->LeaveToExit();
    if (int lost = CloseStore(*store_)) return lost;
    return zl::StopSignal::ExitCode();
  }

  const ProgramOptions o_;  // a copy: in the browser the caller's options are gone
  const std::filesystem::path data_dir_;
  // What the run holds, in the order it is made (and so undone in the reverse order).
  std::unique_ptr<zl::ScriptedPointer> script_;
  std::unique_ptr<zl::Store> store_;
  std::unique_ptr<zl::AudioDevice> audio_;
  std::unique_ptr<AutoPlayer> bot_;
  std::unique_ptr<zl::Engine> engine_;
  std::optional<FrameProfile> profile_;
  std::filesystem::path scene_;
  std::future<zl::BuiltScene> built_;
  std::future<void> glyphs_;
  zl::WindowRunOptions w_;
  std::shared_ptr<zl::GlWindow> window_;
  double seconds_ = -1;  // game time to play: --seconds, or a course's length
};

int RunGame(const ProgramOptions& o, const std::filesystem::path& data_dir) {
  auto run = std::make_unique<GameRun>(o, data_dir);
  return run->Play();
}

}  // namespace
