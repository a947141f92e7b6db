/*
 * Collects what a run did into named sections of the run's summary: an entry for each ended part
 * and each purchase, and at exit a copy of the persistent store. Parts and purchases also go to
 * the log as a sentence. No state is kept here: the entries are appended through references into
 * the summary itself.
 */
#include "game/PlayReport.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/GameMode.h"
#include "game/Upgrades.h"
#include "platform/core/log.h"
#include "platform/io/store.h"
#include "platform/io/summary.h"

namespace {
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// A number as the log shows it: at most two decimals, none when it is whole ("277", "15.02").
std::string Short(double v) {
  // %g drops trailing zeros, so 15.016 prints as 15.02 and 277.001 as 277; ten digits with sign,
  // point and exponent fit the buffer.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", Round2(v));
  return buf;
}

nlohmann::json& List(const char* name) {
  nlohmann::json& j = zl::Summary::Section(name);
  // On first use the section is not an array yet; making it one lets the callers push_back without
  // checking.
  if (!j.is_array()) j = nlohmann::json::array();
  return j;
}
}  // namespace

void PlayReport::PartEnded(const Part& p) {
  nlohmann::json part = {
      {"kind", p.kind},   {"seconds", Round2(p.seconds)},      {"energy", Round2(p.energy)}, {"tufts", p.tufts},
      {"coins", p.coins}, {"levels", nlohmann::json::object()}};
  for (const auto& [key, level] : p.levels) part["levels"][key] = level;
  if (p.kind == GameMode::kSweep) part["mower_height"] = Round2(p.mower_height);
  List("parts").push_back(std::move(part));
  std::string levels;
  for (const auto& [key, level] : p.levels) levels += (levels.empty() ? "" : ", ") + key + " " + std::to_string(level);
  zl::Log::Info(p.kind + " part ended: " + Short(p.seconds) + " s, energy " + Short(p.energy) + ", " +
                std::to_string(p.tufts) + " tufts, " + std::to_string(p.coins) + " coins (levels: " + levels + ")");
}

void PlayReport::Purchased(const std::string& upgrade, int32_t level, int32_t price) {
  List("purchases").push_back({{"upgrade", upgrade}, {"level", level}, {"price", price}});
  zl::Log::Info("purchase: " + upgrade + " level " + std::to_string(level) + " for " + std::to_string(price) +
                " coins");
}

void PlayReport::StoreAtExit() {
  zl::Store* s = zl::Store::GetOrNull();
  if (!s) return;
  nlohmann::json& out = zl::Summary::Section("store");
  // Starting from an empty object means a repeated call leaves no keys that have since gone from
  // the store.
  out = nlohmann::json::object();
  for (const auto& [key, kind] : s->Keys()) {
    switch (kind) {
      case zl::Store::ValueKind::Int:
        out[key] = s->GetInt(key);
        break;
      case zl::Store::ValueKind::Float:
        out[key] = Round2(s->GetFloat(key));
        break;
      case zl::Store::ValueKind::Text:
        out[key] = s->GetString(key);
        break;
    }
  }
}
