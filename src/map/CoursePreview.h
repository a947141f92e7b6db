#pragma once
// The course preview (zestlow --course SHEET): builds the course of one map sheet, places
// its objects, draws its path as a ribbon and moves a marker along the curved path, round
// and round. Its children: "Course" (MapBuilder, MapControll, MapObjectSetting), "Ribbon"
// (DynamicLine with a mesh filter), "Marker" and "Camera". The sheets come from the
// MapData below the global object "SystemCore".
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

class MapBuilder;
class MapControll;

class CoursePreview : public zl::Component {
  ZL_COMPONENT(CoursePreview)
 public:
  static constexpr const char* kScene = "scenes/Course.json";

  std::string sheet;  // the sheet to show; the first sheet when empty
  float speed_ = 4;   // marker speed along the path, units per second
  float ribbon_width_ = 0.4f;
  float ribbon_step_ = 0.25f;  // distance between the ribbon's points along the curve
  static constexpr float kMaxRibbonPoints = 1 << 18;

  // Builds the course now (otherwise the first frame does); false, with the reason in the
  // log and in Error(), when there is nothing to show.
  bool Build();
  const std::string& Error() const { return error_; }
  float PathLength() const { return path_length_; }
  // Game time the marker takes from start to goal.
  double PlaySeconds() const;
  // True once the marker has reached the goal.
  bool Finished() const { return laps_ > 0; }

  void OnStart() override;
  void OnUpdate() override;

 private:
  bool Fail(std::string why);
  void DrawRibbon();
  void FrameCamera();
  void WriteSummary() const;

  zl::Ref<MapBuilder> builder_;
  zl::Ref<MapControll> map_;
  zl::Ref<zl::Node> marker_;
  bool built_ = false;
  std::string error_;
  std::string path_name_;
  float path_length_ = 0;
  float dist_ = 0;
  int laps_ = 0;
};
