/*
 * Builds the course of one sheet, then moves a marker along its path and starts over at the goal.
 * Build does its work once, and its steps depend on their order: the data is loaded, the builder
 * creates the course, and only then can the ribbon, marker and summary use the path. A failure
 * leaves a message in error_, which keeps OnUpdate from moving the marker. The summary is written
 * after building and again when the goal is first reached.
 */
#include "map/CoursePreview.h"

#include <algorithm>
#include <cmath>

#include "common/GlobalObject.h"
#include "map/DynamicLine.h"
#include "map/MapBuilder.h"
#include "map/MapControll.h"
#include "map/MapData.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/io/summary.h"
#include "platform/scene/fields.h"
#include "platform/scene/mesh.h"

ZL_REGISTER(CoursePreview) {
  t.Field("sheet", &CoursePreview::sheet);
  t.Field("speed_", &CoursePreview::speed_);
  t.Field("ribbon_width_", &CoursePreview::ribbon_width_);
  t.Field("ribbon_step_", &CoursePreview::ribbon_step_);
}

namespace {
// The ribbon faces the camera, which looks along +z at the course's plane, and floats in
// front of the placed objects.
constexpr zl::Vec3 kRibbonUp{0, 0, -1};
constexpr zl::Vec3 kRibbonOffset{0, 0, -1.2f};
// Lies 0.3 nearer the camera than the ribbon, so the ribbon does not cover the marker.
constexpr zl::Vec3 kMarkerOffset{0, 0, -1.5f};

nlohmann::json ToJson(zl::Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
}  // namespace

// Returns false in every case so that Build can return the call itself. The message must not be
// empty, because an empty error_ means success to later calls.
bool CoursePreview::Fail(std::string why) {
  error_ = std::move(why);
  zl::Log::Error("course preview: " + error_);
  zl::Summary::Section("course") = {{"sheet", sheet}, {"error", error_}};
  return false;
}

bool CoursePreview::Build() {
  // A repeated call only reports the first result, so a sheet name changed after it has no effect.
  if (built_) return error_.empty();
  built_ = true;
  zl::Node* course = node()->Find("Course");
  builder_ = course ? course->GetComponent<MapBuilder>() : nullptr;
  map_ = course ? course->GetComponent<MapControll>() : nullptr;
  marker_ = node()->Find("Marker");
  if (!builder_ || !map_) return Fail("the child \"Course\" needs a MapBuilder and a MapControll");

  GlobalObject* core = GlobalObject::GetInstance("SystemCore");
  zl::Node* data_node = core ? core->node()->Find("MapData") : nullptr;
  MapData* data = data_node ? data_node->GetComponent<MapData>() : nullptr;
  if (!data) return Fail("no MapData below the global object \"SystemCore\"");
  data->StartLoading();
  if (data->GetSheetNames().empty()) return Fail("no map sheets are loaded");
  // The chosen name is written back, so later messages and the summary name the sheet actually
  // shown.
  if (sheet.empty()) sheet = data->GetSheetNames().front();
  if (!data->GetSheetInfo(sheet)) {
    std::string names;
    for (const std::string& n : data->GetSheetNames()) names += (names.empty() ? "" : ", ") + n;
    return Fail("no sheet named \"" + sheet + "\"; the sheets are " + names);
  }

  map_->ClearAll();
  builder_->ClearAll();
  builder_->Create(sheet);
  path_name_ = sheet;
  // WriteSummary depends on this check too: it reads the same entry with at(), which throws when
  // the name is absent.
  if (!map_->pos_list_map_.count(path_name_)) return Fail("the sheet \"" + sheet + "\" has no course to follow");
  path_length_ = map_->GetDistMax(path_name_);

  DrawRibbon();
  FrameCamera();
  dist_ = 0;
  if (marker_) marker_->SetPosition(map_->LerpPosition(path_name_, 0, true) + kMarkerOffset);
  WriteSummary();
  return true;
}

void CoursePreview::DrawRibbon() {
  zl::Node* ribbon = node()->Find("Ribbon");
  auto* line = ribbon ? ribbon->GetComponent<DynamicLine>() : nullptr;
  if (!line) {
    zl::Log::Error("course preview: no DynamicLine on the child \"Ribbon\"; the path is not drawn");
    return;
  }
  // Points along the curve, so that the ribbon shows the path the marker takes.
  std::vector<zl::Vec3> points;
  // A very long course keeps to a bounded number of ribbon points: drawn whole on the
  // screen, the course is then so small that the coarser step does not show.
  const float step = std::max({ribbon_step_, 0.01f, path_length_ / kMaxRibbonPoints});
  // Rounds up, so no interval is longer than the step: a length of 10.1 at 0.25 gives 41 intervals
  // and 42 points. At least one interval is kept, as the loop divides by count.
  const int count = std::max(1, static_cast<int>(std::ceil(path_length_ / step)));
  points.reserve(count + 1);
  for (int i = 0; i <= count; ++i) {
    points.push_back(map_->LerpPosition(path_name_, path_length_ * static_cast<float>(i) / count, true));
  }
  line->CreateLineRepeat(points, kRibbonUp, ribbon_width_, kRibbonOffset, 0.25f);
}

void CoursePreview::FrameCamera() {
  zl::Node* camera_node = node()->Find("Camera");
  auto* camera = camera_node ? camera_node->GetComponent<zl::Camera>() : nullptr;
  if (!camera) return;
  const auto& grid = builder_->GetGridData();
  const float rows = static_cast<float>(grid.size());
  const float cols = grid.empty() ? 0.0f : static_cast<float>(grid[0].size());
  const zl::Vec3 first = builder_->CalcPos(0, 0);
  const zl::Vec3 last = builder_->CalcPos(static_cast<int32_t>(cols) - 1, static_cast<int32_t>(rows) - 1);
  // The middle between the two corner cells is the same whichever way the rows and columns run;
  // the fabs calls below serve the same end.
  const zl::Vec3 centre = (first + last) * 0.5f;
  camera_node->SetPosition(centre + zl::Vec3{0, 0, -30});
  camera_node->SetRotation(zl::Quat::Identity());
  const float aspect = static_cast<float>(zl::Screen::width()) / static_cast<float>(std::max(1, zl::Screen::height()));
  const float half_w = std::fabs(last.x - first.x) * 0.5f + builder_->object_space_;
  const float half_h = std::fabs(last.y - first.y) * 0.5f + builder_->object_space_;
  camera->orthographic = true;
  // The size is half the view's height, so the half width is divided by the aspect to compare the
  // two. With half_w 16, half_h 5 and an aspect of 1.6 the size is max(5, 10) = 10, and the full
  // width just fits.
  camera->orthographicSize = std::max(half_h, half_w / std::max(aspect, 0.01f));
}

void CoursePreview::WriteSummary() const {
  nlohmann::json objects = nlohmann::json::array();
  if (map_ && map_->clones_) {
    for (const auto& copy : map_->clones_->children()) {
      objects.push_back({{"template", copy->name()}, {"position", ToJson(copy->localPosition())}});
    }
  }
  nlohmann::json& course = zl::Summary::Section("course");
  // Replaces the whole section, so the second write leaves no doubled objects; the fields set one
  // by one must come after it.
  course = {{"sheet", sheet}, {"objects", objects}, {"path_length", path_length_}};
  course["path_points"] = map_ ? map_->pos_list_map_.at(path_name_).size() : 0;
  course["reached_goal"] = Finished();
  // Takes the offset off again to report the point on the path, not the raised marker.
  if (marker_) course["marker"] = ToJson(marker_->position() - kMarkerOffset);
}

// A speed of zero or less would give no usable time, so it counts as 0 seconds.
double CoursePreview::PlaySeconds() const { return speed_ > 0 ? path_length_ / speed_ : 0.0; }

void CoursePreview::OnStart() { Build(); }

void CoursePreview::OnUpdate() {
  // A path without length never counts a lap, so Finished() stays false for it.
  if (!error_.empty() || !map_ || path_length_ <= 0) return;
  dist_ += speed_ * zl::Time::deltaTime();
  // A little past the goal counts as arrived: frame times do not land on it exactly.
  if (dist_ >= path_length_ - 1e-4f) {
    // The lap is counted and the marker set on the goal before WriteSummary, which reads both.
    ++laps_;
    if (marker_) marker_->SetPosition(map_->LerpPosition(path_name_, path_length_, true) + kMarkerOffset);
    if (laps_ == 1) WriteSummary();
    // The overshoot is dropped, so each lap starts exactly at the beginning of the path.
    dist_ = 0;  // round again
    return;
  }
  if (marker_) {
    marker_->SetPosition(map_->LerpPosition(path_name_, dist_, true) + kMarkerOffset);
    zl::Vec3 dir = map_->LerpDir(path_name_, dist_, true);
    // A zero direction gives nothing to look along, so the marker keeps its last rotation. The up
    // vector is +z, away from the camera.
    if (dir.SqrLength() > 0) marker_->SetRotation(zl::Quat::LookRotation(dir, kRibbonUp * -1.0f));
  }
}
