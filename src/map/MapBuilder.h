#pragma once
// Builds a course from one map sheet: a grid with one slot per cell, the start and goal
// cells, a copy of an object template on every cell that names an object, and the course
// traced from the start along the arrows to the goal, handed to the path controller as a
// key-frame path named after the sheet.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "map/MapSheet.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class GameView;
class MapControll;
class MapData;

class MapBuilder : public zl::Component {
  ZL_COMPONENT(MapBuilder)
 public:
  enum class DIR : int32_t { NONE = 0, LEFT = 1, RIGHT = 2, UP = 3, DOWN = 4 };

  // One pass of the course through a grid slot.
  struct GRID_ITEM_COURCE {
    DIR dir_in = DIR::NONE;   // direction of travel on entering; NONE at the start
    DIR dir_out = DIR::NONE;  // direction of travel on leaving; NONE at the goal
    zl::Vec3 center_pos;
  };
  struct GRID_ITEM {
    std::vector<GRID_ITEM_COURCE> cource_list;  // more than one where the course crosses itself
  };
  struct GRID_POS {
    int32_t h;
    int32_t v;
    GRID_POS(int32_t _h, int32_t _v) : h(_h), v(_v) {}
    bool operator==(const GRID_POS&) const = default;
  };
  // The type name under which traced courses are listed in the path controller.
  static constexpr const char* kCourseType = "course";

  float object_space_ = 1;  // distance between neighbouring cells in the placed course

  void SetGameView(zl::Ref<GameView> game_view) { game_view_ = std::move(game_view); }
  zl::Node* GetBuildingCameraPosition() const { return building_camera_position.get(); }
  zl::Node* GetBuildingCameraPosition2() const { return building_camera_position2.get(); }

  void ClearAll();
  void Create(const std::string& map_name);
  zl::Vec3 CalcPos(int32_t c, int32_t v) const;

  // What the last Create left, for the owner.
  const std::optional<CellInfo>& GetCellStart() const { return cell_start_; }
  const std::optional<CellInfo>& GetCellGoal() const { return cell_goal_; }
  const std::vector<std::vector<GRID_ITEM>>& GetGridData() const { return map_grid_data_; }
  const std::map<std::string, std::vector<GRID_POS>>& GetGridPosList() const { return gridpos_list; }
  const std::map<std::string, std::vector<zl::Vec3>>& GetDPosList() const { return dpos_list; }

  // The direction vocabulary of the sheets.
  static DIR CheckDirStr(std::string_view s);
  static int32_t DirH(DIR dir);
  static int32_t DirV(DIR dir);
  zl::Quat GetStraightDirRot(DIR dir) const;
  zl::Quat GetCurveDirRot(DIR dir_in, DIR dir_out) const;

 private:
  void Init();
  void CreateMapObject(const SheetInfo& sheet);
  void AddTypeName(const std::string& type_name, const std::string& map_name);
  // Follows the arrows from the start to the goal; a course that leaves the grid or loops
  // is reported and leaves no trace.
  bool TraceCourse(const std::string& map_name, const SheetInfo& sheet);

  zl::Ref<MapControll> map_controll_;
  zl::Ref<MapData> map_data_;
  std::optional<CellInfo> cell_start_;
  std::optional<CellInfo> cell_goal_;
  zl::Ref<zl::Node> building_camera_position;
  zl::Ref<zl::Node> building_camera_position2;
  zl::Ref<GameView> game_view_;
  std::vector<std::vector<GRID_ITEM>> map_grid_data_;
  std::map<std::string, std::vector<GRID_POS>> gridpos_list;
  std::map<std::string, std::vector<zl::Vec3>> dpos_list;
  bool isinit_ = false;
  zl::Vec3 vy{0, 1, 0};
};

const char* DirName(MapBuilder::DIR dir);
