/*
 * Turns one sheet into placed object copies and a traced path. Create fetches the sheet, sizes the
 * grid and picks start and goal, then CreateMapObject copies the templates and TraceCourse follows
 * the arrows. Traced points gather in dpos_list, from which Create finally makes the key frames
 * for the path controller. Create and ClearAll both run Init first to find the components they
 * work with. The controller's source and clone nodes must exist beforehand, or no objects are
 * placed, though the course is still traced.
 */
#include "map/MapBuilder.h"

#include "common/GlobalObject.h"
#include "map/MapControll.h"
#include "map/MapData.h"
#include "map/MapObjectSetting.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"

ZL_REGISTER(MapBuilder) { t.Field("object_space_", &MapBuilder::object_space_); }

const char* DirName(MapBuilder::DIR dir) {
  switch (dir) {
    case MapBuilder::DIR::LEFT:
      return "LEFT";
    case MapBuilder::DIR::RIGHT:
      return "RIGHT";
    case MapBuilder::DIR::UP:
      return "UP";
    case MapBuilder::DIR::DOWN:
      return "DOWN";
    default:
      return "NONE";
  }
}

// Looks up the collaborators once. The flag is set even when one is missing, so a component added
// later is not picked up, and the other methods test the pointers before use.
void MapBuilder::Init() {
  if (isinit_) return;
  map_controll_ = GetComponent<MapControll>();
  if (!map_controll_) zl::Log::Error("MapBuilder on \"" + node()->Path() + "\": no MapControll on the node");
  if (auto* setting = GetComponent<MapObjectSetting>()) {
    setting->Init();
  } else {
    zl::Log::Error("MapBuilder on \"" + node()->Path() + "\": no MapObjectSetting on the node");
  }
  GlobalObject* core = GlobalObject::GetInstance("SystemCore");
  zl::Node* data_node = core ? core->node()->Find("MapData") : nullptr;
  map_data_ = data_node ? data_node->GetComponent<MapData>() : nullptr;
  if (!map_data_) zl::Log::Error("MapBuilder: no MapData on \"MapData\" below the global object \"SystemCore\"");
  isinit_ = true;
}

void MapBuilder::ClearAll() {
  Init();
  cell_start_.reset();
  cell_goal_.reset();
  map_grid_data_.clear();
  gridpos_list.clear();
  dpos_list.clear();
}

void MapBuilder::Create(const std::string& map_name) {
  Init();
  building_camera_position = nullptr;
  building_camera_position2 = nullptr;
  if (!map_data_) {
    zl::Log::Error("MapBuilder: cannot build \"" + map_name + "\" without map data");
    return;
  }
  std::shared_ptr<const SheetInfo> sheet = map_data_->GetSheetInfo(map_name);
  if (!sheet) return;  // reported by the map data

  map_grid_data_.clear();
  // One row per v with one slot per column, so the grid is indexed [v][h], row first.
  for (int32_t v = 0; v < sheet->ver_count_; ++v) map_grid_data_.emplace_back(sheet->cols_count_);
  cell_start_ = sheet->FindCell("S→", "S←");
  cell_goal_ = sheet->FindCell("G");
  CreateMapObject(*sheet);
  TraceCourse(map_name, *sheet);

  if (!map_controll_) return;
  // dpos_list keeps the courses of earlier Create calls until ClearAll, so their keys come up here
  // again. A path the controller already holds is reported and left as it was.
  for (const auto& [key, points] : dpos_list) {
    if (points.empty()) continue;
    if (map_controll_->pos_list_map_.count(key)) {
      zl::Log::Error("MapBuilder: the path \"" + key +
                     "\" is already built; clear the builder and the path controller first");
      continue;
    }
    map_controll_->pos_list_map_.emplace(key, KeyFrameList::CreateFromPosList(points));
  }
}

void MapBuilder::CreateMapObject(const SheetInfo& sheet) {
  auto* setting = GetComponent<MapObjectSetting>();
  if (!setting || !map_controll_) return;
  if (!map_controll_->sources_ || !map_controll_->clones_) {
    zl::Log::Error("MapBuilder: the path controller is not set up; run its ClearAll before building");
    return;
  }
  zl::Node* sources = map_controll_->sources_.get();
  zl::Node* clones = map_controll_->clones_.get();
  auto place = [&](const zl::Node* original, const CellInfo& cell) {
    zl::Node* copy = zl::Instantiate(original, clones);
    copy->SetLocalPosition(CalcPos(cell.column, cell.verce));
  };
  // The first child of the sources node with the template's name is used; an entry without such a
  // child is skipped silently.
  for (const auto& [cell_text, template_name] : setting->GetObjNameMap()) {
    const zl::Node* original = nullptr;
    for (const auto& child : sources->children()) {
      if (child->name() == template_name) {
        original = child.get();
        break;
      }
    }
    if (!original) continue;
    // Start and goal marks are placed once, on the first matching cell, in line with the single
    // start and goal of the trace. Other texts are placed on every cell that carries them.
    if (cell_text == "S→" || cell_text == "S←" || cell_text == "G") {
      if (auto cell = sheet.FindCell(cell_text)) place(original, *cell);
    } else {
      for (const CellInfo& cell : sheet.FindCellList(cell_text)) place(original, cell);
    }
  }
}

// Walks cell by cell and collects the passes locally. The grid, the position lists and the type
// list are written only after the goal is reached, so a failed walk adds nothing to them.
bool MapBuilder::TraceCourse(const std::string& map_name, const SheetInfo& sheet) {
  if (!cell_start_ || !cell_goal_) return false;  // a sheet without a course
  struct Pass {
    int32_t h, v;
    GRID_ITEM_COURCE item;
  };
  std::vector<Pass> passes;
  // The first cell of every slot, found once: the trace may pass each slot four times.
  const size_t cols = static_cast<size_t>(sheet.cols_count_);
  std::vector<const CellInfo*> slot_cell(cols * static_cast<size_t>(sheet.ver_count_), nullptr);
  auto inside = [&](int32_t h, int32_t v) { return h >= 0 && v >= 0 && h < sheet.cols_count_ && v < sheet.ver_count_; };
  for (const CellInfo& c : sheet.cel_list) {
    if (!inside(c.column, c.verce)) continue;  // as GetCell: no slot holds it
    // Slots are numbered row by row: with 5 columns, cell (3, 2) is slot 2 * 5 + 3 = 13. When
    // several cells share a slot the first one wins, as in GetCell.
    const CellInfo*& slot = slot_cell[static_cast<size_t>(c.verce) * cols + static_cast<size_t>(c.column)];
    if (!slot) slot = &c;
  }
  std::vector<uint8_t> seen(slot_cell.size(), 0);  // per slot, a bit for each direction on entering
  int32_t h = cell_start_->column;
  int32_t v = cell_start_->verce;
  DIR dir = cell_start_->text == "S→" ? DIR::RIGHT : DIR::LEFT;
  DIR dir_in = DIR::NONE;
  const std::string course = "course \"" + map_name + "\": ";
  auto at = [](int32_t h, int32_t v) { return "(" + std::to_string(h) + ", " + std::to_string(v) + ")"; };
  if (!inside(h, v)) return false;  // a start outside the grid is no cell of it
  while (true) {
    const size_t slot = static_cast<size_t>(v) * cols + static_cast<size_t>(h);
    const CellInfo* cell = slot_cell[slot];
    // The first pass is the start cell, whose direction was already taken from its mark, so its
    // text is not read as an arrow or goal.
    const bool goal = !passes.empty() && cell && cell->text == "G";
    if (!passes.empty() && !goal && cell) {
      DIR turn = CheckDirStr(cell->text);
      if (turn != DIR::NONE) dir = turn;  // a cell without an arrow keeps the direction
    }
    // For "S→" at (0, 0), "↓" at (1, 0) and "G" at (1, 1), the passes are NONE/RIGHT, RIGHT/DOWN
    // and DOWN/NONE.
    passes.push_back({h, v, {dir_in, goal ? DIR::NONE : dir, CalcPos(h, v)}});
    if (goal) break;
    // The next step depends only on the slot and the direction on entering, so meeting
    // both again means the arrows go round for ever.
    const uint8_t entered = static_cast<uint8_t>(1u << static_cast<int>(dir_in));
    // Directions run from 0 to 4, so their bits fit in one byte. Crossing a slot in another
    // direction sets a different bit and is no loop.
    if (seen[slot] & entered) {
      zl::Log::Error(course + "the arrows loop at cell " + at(h, v) + " without reaching the goal");
      return false;
    }
    seen[slot] |= entered;
    const int32_t nh = h + DirH(dir);
    const int32_t nv = v + DirV(dir);
    if (!inside(nh, nv)) {
      zl::Log::Error(course + "the course leaves the grid from cell " + at(h, v) + " heading " + DirName(dir) +
                     " without reaching the goal");
      return false;
    }
    h = nh;
    v = nv;
    dir_in = dir;
  }
  std::vector<GRID_POS>& cells = gridpos_list[map_name];
  std::vector<zl::Vec3>& points = dpos_list[map_name];
  cells.clear();
  points.clear();
  for (const Pass& p : passes) {
    // A slot that the course crosses twice gets two entries here, in order of travel.
    map_grid_data_[p.v][p.h].cource_list.push_back(p.item);
    cells.emplace_back(p.h, p.v);
    points.push_back(p.item.center_pos);
  }
  AddTypeName(kCourseType, map_name);
  return true;
}

// Rows count downwards while y grows upwards, hence the minus sign: with a spacing of 2, column 3
// and row 1 give (6, -2, 0).
zl::Vec3 MapBuilder::CalcPos(int32_t c, int32_t v) const {
  return {object_space_ * static_cast<float>(c), -(object_space_ * static_cast<float>(v)), 0};
}

void MapBuilder::AddTypeName(const std::string& type_name, const std::string& map_name) {
  if (!map_controll_) return;
  map_controll_->name_type_map_[type_name].push_back(map_name);
}

// Only a bare arrow matches. "S→" gives NONE, which is why TraceCourse reads the start mark
// itself.
MapBuilder::DIR MapBuilder::CheckDirStr(std::string_view s) {
  if (s == "←") return DIR::LEFT;
  if (s == "↑") return DIR::UP;
  if (s == "→") return DIR::RIGHT;
  if (s == "↓") return DIR::DOWN;
  return DIR::NONE;
}

int32_t MapBuilder::DirH(DIR dir) { return dir == DIR::LEFT ? -1 : dir == DIR::RIGHT ? 1 : 0; }

// UP lowers the row number, because row 0 is the top row; CalcPos turns that into a larger y.
int32_t MapBuilder::DirV(DIR dir) { return dir == DIR::UP ? -1 : dir == DIR::DOWN ? 1 : 0; }

// Left and right share one rotation, as do up and down, since a straight piece looks the same from
// both ends. NONE is treated like up and down.
zl::Quat MapBuilder::GetStraightDirRot(DIR dir) const {
  const bool across = dir == DIR::LEFT || dir == DIR::RIGHT;
  return zl::Quat::AngleAxis(across ? 90.0f : 0.0f, vy);
}

zl::Quat MapBuilder::GetCurveDirRot(DIR dir_in, DIR dir_out) const {
  struct Turn {
    DIR in, out;
    float angle;
  };
  // Each angle serves two turns that are the same bend driven in opposite directions: coming down
  // and leaving left covers the same two cell edges as coming in rightwards and leaving up.
  static const Turn kTurns[] = {
      {DIR::DOWN, DIR::LEFT, 0},   {DIR::RIGHT, DIR::UP, 0},   {DIR::DOWN, DIR::RIGHT, 90},  {DIR::LEFT, DIR::UP, 90},
      {DIR::LEFT, DIR::DOWN, 180}, {DIR::UP, DIR::RIGHT, 180}, {DIR::RIGHT, DIR::DOWN, 270}, {DIR::UP, DIR::LEFT, 270},
  };
  for (const Turn& t : kTurns) {
    if (t.in == dir_in && t.out == dir_out) return zl::Quat::AngleAxis(t.angle, vy);
  }
  // Pairs that are no quarter turn, such as straight on or NONE at the start and goal, get no
  // rotation.
  return zl::Quat::AngleAxis(0, vy);
}
