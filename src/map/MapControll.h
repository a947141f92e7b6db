#pragma once
// The path controller of a course: the named key-frame paths, and the nodes that hold the
// course's object templates ("Sources") and placed copies ("Clones"). Answers positions and
// directions along a path by distance, straight or curved.
#include <map>
#include <string>
#include <vector>

#include "map/KeyFrameList.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class MapControll : public zl::Component {
  ZL_COMPONENT(MapControll)
 public:
  zl::Ref<zl::Node> sources_;
  zl::Ref<zl::Node> sources_replace_;
  zl::Ref<zl::Node> clones_;
  std::map<std::string, std::vector<std::string>> name_type_map_;
  std::map<std::string, KeyFrameList::List> pos_list_map_;
  std::map<std::string, std::string> name_info_map_;

  void ClearAll();
  // Shows every key frame of every path as a copy of "point" below a copy of "root".
  void CreateDevPosListPoint();
  zl::Vec3 LerpPosition(const std::string& pos_name, float dist, bool b_curve);
  zl::Vec3 LerpDir(const std::string& pos_name, float dist, bool b_curve);
  zl::Vec3 GetDirection(const std::string& pos_name, float dist);
  float GetDistMax(const std::string& pos_name);
  std::string GetPosInfo(const std::string& pos_name) const;

 private:
  void Init();
  // The key frames of a path; null, with an error line, for an unknown or empty path.
  const KeyFrameList::List* FindPath(const std::string& pos_name) const;

  // The developer templates "root" and "point", and where their copies go; set in scene data.
  zl::Ref<zl::Node> dev_sources_;
  zl::Ref<zl::Node> dev_clones_;
  KeyFrameList::LerpFunc lerp_fnc_ = KeyFrameList::DefaultLerpFunc;
  KeyFrameList::LerpFunc default_lerp_fnc_ = KeyFrameList::DefaultLerpFunc;
  bool isinit_ = false;
};
