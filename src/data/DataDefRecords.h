/*
 * Describes the game data as nested records, with DATA as the root that holds the lists of the
 * others. Each record names its own fields in a JsonFields template: the reader passes in a
 * callable, which receives a JSON key and a reference to the member for it. A member's initializer
 * is therefore what remains when the file does not give its key. The records hold values only and
 * check neither ranges nor links between lists.
 */
#pragma once
// The game's data definitions as plain records that the JSON reader fills by field name.
// "none" defaults are empty optionals: the key was never given.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An unset list and a list with no entries are different values, so code has to test the optional
// before it touches the vector.
template <class T>
using OptList = std::optional<std::vector<T>>;

struct BUNBUG_RECORD {
  int32_t is_enable = 0;
  std::string id;
  int32_t no = 0;
  int32_t group = 0;
  std::string name;
  std::string rare;
  int32_t runable = 0;
  std::string text;
  std::string uniq;
  std::string model;
  int32_t weight = 0;
  int32_t type = 0;
  // The quoted text is the key in the data file and the second argument the member it fills. A
  // member can be renamed freely, but changing the text breaks the match with existing files, and
  // a new member without a line here just keeps its initializer.
  template <class F>
  void JsonFields(F& f) {
    f("is_enable", is_enable);
    f("id", id);
    f("no", no);
    f("group", group);
    f("name", name);
    f("rare", rare);
    f("runable", runable);
    f("text", text);
    f("uniq", uniq);
    f("model", model);
    f("weight", weight);
    f("type", type);
  }
};

struct HUMAN_RECORD {
  std::string id;
  int32_t no = 0;
  std::string name;
  std::string text;
  std::string uniq;
  std::string model;
  template <class F>
  void JsonFields(F& f) {
    f("id", id);
    f("no", no);
    f("name", name);
    f("text", text);
    f("uniq", uniq);
    f("model", model);
  }
};

// The three lists are plain vectors, so a missing one reads as empty; only the book as a whole can
// be unset, through the optional in DATA.
struct BOOK_LIST {
  std::vector<std::string> normal;
  std::vector<std::string> special;
  std::vector<std::string> human;
  template <class F>
  void JsonFields(F& f) {
    f("normal", normal);
    f("special", special);
    f("human", human);
  }
};

struct STAGE_RECORD {
  // The start value -1 tells a record without a number from one numbered 0. The amounts below
  // start at 0, where a missing key and a written 0 look the same.
  int32_t no = -1;
  std::string mapname;
  std::vector<int32_t> ninjin;
  int32_t coin = 0;
  int32_t perfect = 0;
  int32_t race_no = -1;
  int32_t chance = 0;
  int32_t traffic = 0;
  template <class F>
  void JsonFields(F& f) {
    f("no", no);
    f("mapname", mapname);
    f("ninjin", ninjin);
    f("coin", coin);
    f("perfect", perfect);
    f("race_no", race_no);
    f("chance", chance);
    f("traffic", traffic);
  }
};

struct RACE_RECORD {
  int32_t race_no = -1;
  std::string mapname;
  std::string product_id;
  int32_t race_type = -1;
  int32_t view_no = -1;
  int32_t need_coin = 0;
  int32_t level = -1;
  std::string car_id;
  int32_t ground = 0;
  template <class F>
  void JsonFields(F& f) {
    f("race_no", race_no);
    f("mapname", mapname);
    f("product_id", product_id);
    f("race_type", race_type);
    f("view_no", view_no);
    f("need_coin", need_coin);
    f("level", level);
    f("car_id", car_id);
    f("ground", ground);
  }
};

struct RACE_LEVEL {
  int32_t level = 0;
  std::vector<int32_t> car_levels;
  template <class F>
  void JsonFields(F& f) {
    f("level", level);
    f("car_levels", car_levels);
  }
};

struct RACE_PLAYER_PARAM {
  // Four zeros give a record without this key valid indices 0 to 3. The type does not fix the
  // length, so a list from the file may be shorter or longer.
  std::vector<int32_t> p = {0, 0, 0, 0};
  template <class F>
  void JsonFields(F& f) {
    f("p", p);
  }
};

struct QUIZ_RECORD {
  std::string question;
  std::string answer0;
  std::string answer1;
  std::string answer2;
  std::string answer3;
  int32_t answerIndex = 0;
  template <class F>
  void JsonFields(F& f) {
    f("question", question);
    f("answer0", answer0);
    f("answer1", answer1);
    f("answer2", answer2);
    f("answer3", answer3);
    f("answerIndex", answerIndex);
  }
};

// The shape shared by photo frames, decorations and game backgrounds.
struct BUNBUGPHOTO_ITEM_RECORD {
  std::string id;
  std::string uniq;
  std::string model;
  int32_t openType = 0;
  int32_t notice = 0;
  template <class F>
  void JsonFields(F& f) {
    f("id", id);
    f("uniq", uniq);
    f("model", model);
    f("openType", openType);
    f("notice", notice);
  }
};
// These three add no members and inherit JsonFields, so a field added to the base reaches all of
// them. They stay separate types, which keeps a list of one kind from being passed where another
// is expected.
struct BUNBUGPHOTO_FRAME_RECORD : BUNBUGPHOTO_ITEM_RECORD {};
struct BUNBUGPHOTO_DECO_RECORD : BUNBUGPHOTO_ITEM_RECORD {};
struct BUNBUGPHOTO_GAME_BG_RECORD : BUNBUGPHOTO_ITEM_RECORD {};

struct GOODFRIEND_RECORD {
  std::string car_id;
  std::vector<std::string> human_id_list;
  template <class F>
  void JsonFields(F& f) {
    f("car_id", car_id);
    f("human_id_list", human_id_list);
  }
};

// The root of the data file. Only loop_stage_index, ninjin_price and first_quiz have a value from
// the start; everything else is unset until the file gives it.
struct DATA {
  OptList<BUNBUG_RECORD> bunbug_list;
  OptList<HUMAN_RECORD> human_list;
  std::optional<BOOK_LIST> book_list;
  // An index into stage_list where the repeated tail begins. With 10 stages and a value of 4 the
  // tail is indices 4 to 9, six stages; the start value 0 makes it the whole list.
  int32_t loop_stage_index = 0;
  OptList<STAGE_RECORD> stage_list;
  OptList<RACE_RECORD> race_list;
  OptList<int32_t> race_coins;
  OptList<RACE_LEVEL> race_level;
  OptList<RACE_PLAYER_PARAM> race_player_param_list;
  OptList<int32_t> friendship_exp_list;
  int32_t ninjin_price = 300;
  // Not optional: without the key the vector holds the two numbers -100 and 1 and is not empty.
  std::vector<int32_t> first_quiz = {-100, 1};
  OptList<QUIZ_RECORD> quiz_list;
  OptList<BUNBUGPHOTO_FRAME_RECORD> bunbugphoto_frame_list;
  OptList<BUNBUGPHOTO_DECO_RECORD> bunbugphoto_deco_list;
  OptList<BUNBUGPHOTO_GAME_BG_RECORD> bunbugphoto_game_bg_list;
  OptList<GOODFRIEND_RECORD> goodfriend_list;
  template <class F>
  void JsonFields(F& f) {
    f("bunbug_list", bunbug_list);
    f("human_list", human_list);
    f("book_list", book_list);
    f("loop_stage_index", loop_stage_index);
    f("stage_list", stage_list);
    f("race_list", race_list);
    f("race_coins", race_coins);
    f("race_level", race_level);
    f("race_player_param_list", race_player_param_list);
    f("friendship_exp_list", friendship_exp_list);
    f("ninjin_price", ninjin_price);
    f("first_quiz", first_quiz);
    f("quiz_list", quiz_list);
    f("bunbugphoto_frame_list", bunbugphoto_frame_list);
    f("bunbugphoto_deco_list", bunbugphoto_deco_list);
    f("bunbugphoto_game_bg_list", bunbugphoto_game_bg_list);
    f("goodfriend_list", goodfriend_list);
  }
};

// The defined stage to play for stage number `in_index`: numbers past the list repeat the
// stages from loop_stage_index on. When that tail is empty or out of the list, the error
// is logged and the nearest stage that exists is used instead.
int32_t CalcStageIndexOf(const DATA& data, int32_t in_index);
