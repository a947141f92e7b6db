/*
 * Answers where a course object stands and which way it faces, given a path name and a distance
 * along that path. ClearAll prepares the component through Init on its first call and empties the
 * clones and the three maps, so it belongs before new paths are put into pos_list_map_. The
 * position and direction queries go through FindPath, which logs an unknown or empty name and
 * gives null, and they then return a zero vector or zero. CreateDevPosListPoint draws the same
 * paths as marker nodes.
 */
#include "map/MapControll.h"

#include <algorithm>

#include "map/Lagrange.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(MapControll) {
  t.Field("dev_sources_", &MapControll::dev_sources_);
  t.Field("dev_clones_", &MapControll::dev_clones_);
}

void MapControll::Init() {
  if (isinit_) return;
  sources_ = node()->Find("Sources");
  sources_replace_ = node()->Find("SourcesReplace");
  clones_ = node()->Find("Clones");
  if (!sources_ || !sources_replace_ || !clones_) {
    zl::Log::Error("MapControll on \"" + node()->Path() +
                   "\": the children \"Sources\", \"SourcesReplace\" and \"Clones\" are needed");
  }
  if (sources_) sources_->SetActive(false);
  if (sources_replace_) sources_replace_->SetActive(false);
  if (clones_) clones_->SetActive(true);
  // Until this line has run lerp_fnc_ is still the default function, so a curved query made before
  // the first ClearAll is answered like a straight one.
  lerp_fnc_ = Lagrange::GetLerpFunc(3);
  // Set even when a child is missing, so the error is logged once; ClearAll therefore checks
  // clones_ itself.
  isinit_ = true;
}

void MapControll::ClearAll() {
  Init();
  if (clones_) {
    // Detach at once, so that "Clones" is empty now although destruction ends with the frame.
    while (clones_->childCount() > 0) {
      zl::Node* child = clones_->GetChild(clones_->childCount() - 1);
      child->SetParent(nullptr);
      zl::Destroy(child);
    }
  }
  name_type_map_.clear();
  pos_list_map_.clear();
  name_info_map_.clear();
}

void MapControll::CreateDevPosListPoint() {
  zl::Node* root_template = dev_sources_ ? dev_sources_->Find("root") : nullptr;
  zl::Node* point_template = dev_sources_ ? dev_sources_->Find("point") : nullptr;
  if (!root_template || !point_template || !dev_clones_) {
    zl::Log::Error("MapControll on \"" + node()->Path() +
                   "\": path markers need dev_sources_ with \"root\" and \"point\", and dev_clones_");
    return;
  }
  for (const auto& [name, list] : pos_list_map_) {
    zl::Node* root = zl::Instantiate(root_template, dev_clones_.get());
    root->SetName(name);
    for (const KeyFrameList::ELEM& e : list) {
      zl::Node* point = zl::Instantiate(point_template, root);
      point->SetName(name);
      point->SetPosition(e.pos);
    }
  }
}

const KeyFrameList::List* MapControll::FindPath(const std::string& pos_name) const {
  auto it = pos_list_map_.find(pos_name);
  if (it == pos_list_map_.end() || it->second.empty()) {
    zl::Log::Error("MapControll: no path named \"" + pos_name + "\"");
    return nullptr;
  }
  return &it->second;
}

zl::Vec3 MapControll::LerpPosition(const std::string& pos_name, float dist, bool b_curve) {
  const KeyFrameList::List* list = FindPath(pos_name);
  if (!list) return {};
  float d = std::max(dist, 0.0f);
  const KeyFrameList::LerpFunc& fnc = b_curve ? lerp_fnc_ : default_lerp_fnc_;
  return KeyFrameList::LerpKeyFrame(d, *list, fnc);
}

zl::Vec3 MapControll::LerpDir(const std::string& pos_name, float dist, bool b_curve) {
  // Checked here first so that an unknown path logs one error instead of one from each
  // LerpPosition call below.
  if (!FindPath(pos_name)) return {};
  // The direction is the difference of two samples half a unit apart, looking back from dist: 10
  // compares 9.5 with 10. At 0 there is nothing behind, so it looks ahead and compares 0 with 0.5.
  // For 0.2 the back sample of -0.3 is raised to 0 by LerpPosition.
  float a = dist > 0 ? dist - 0.5f : dist;
  float b = dist > 0 ? dist : dist + 0.5f;
  zl::Vec3 p = LerpPosition(pos_name, a, b_curve);
  zl::Vec3 q = LerpPosition(pos_name, b, b_curve);
  return (q - p).Normalized();
}

zl::Vec3 MapControll::GetDirection(const std::string& pos_name, float dist) {
  const KeyFrameList::List* list = FindPath(pos_name);
  if (!list || list->size() < 2) return {};
  // Outside the path the nearest segment answers.
  int i = std::clamp(KeyFrameList::FindIndex(dist, *list), 0, static_cast<int>(list->size()) - 2);
  return ((*list)[i + 1].pos - (*list)[i].pos).Normalized();
}

float MapControll::GetDistMax(const std::string& pos_name) {
  const KeyFrameList::List* list = FindPath(pos_name);
  // FindPath never returns an empty list, so back() is valid here.
  return list ? list->back().keyframe : 0.0f;
}

std::string MapControll::GetPosInfo(const std::string& pos_name) const {
  auto it = name_info_map_.find(pos_name);
  return it == name_info_map_.end() ? std::string() : it->second;
}
