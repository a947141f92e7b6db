/*
 * Checks how scene JSON becomes a tree of nodes with components, and how a bad scene is refused. A
 * component made for the tests registers fields of several kinds; the loader fills them by name
 * and ties references to nodes and components elsewhere in the scene, and Instantiate carries them
 * into a copy. An Engine is made before each load, because the loaded nodes become its roots. The
 * table of bad scenes also checks that a failed load leaves that engine without roots.
 */
#include "platform/scene/loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scene_error.h"
#include "support/world.h"

using namespace zl;

// A value whose codec leaves the errors of the library it calls to the loader: a whole
// number written as text, read by std::stoi.
struct NumberText {
  int value = 0;
};
// Tells the loader how to read and copy this type. The specialization has to be declared before
// the registration below uses a field of the type.
template <>
struct zl::FieldCodec<NumberText> {
  // For "99999999999", which is beyond an int, stoi throws std::out_of_range, and for a text
  // without a number std::invalid_argument. Neither is caught here, so the loader has to turn it
  // into a SceneDataError that names the node and the field.
  static void Read(const Json& j, NumberText& v, const LoadContext&) { v.value = std::stoi(JsonString(j)); }
  static void Copy(const NumberText& s, NumberText& d, const CloneContext&) { d = s; }
};

namespace {
class TestTarget : public Component {
  ZL_COMPONENT(TestTarget)
 public:
  int32_t count = 0;
  float speed = 1;
  std::string label;
  Vec3 offset;
  Ref<Node> partner;
  Ref<TestTarget> peer;
  std::vector<int32_t> list;
  NumberText number_text;
  int32_t runtime_only = 0;  // not registered: a copy does not carry it
};
// The names given here are the keys a scene may use for this component. Any other key is refused,
// as the misspelt "cuont" in the table below shows, so a new member needs a line here before a
// scene can set it.
ZL_REGISTER(TestTarget) {
  t.Field("count", &TestTarget::count);
  t.Field("speed", &TestTarget::speed);
  t.Field("label", &TestTarget::label);
  t.Field("offset", &TestTarget::offset);
  t.Field("partner", &TestTarget::partner);
  t.Field("peer", &TestTarget::peer);
  t.Field("list", &TestTarget::list);
  t.Field("number_text", &TestTarget::number_text);
}

// The path "../B" starts at A, goes up to Root and down to B, while a leading slash starts from
// the roots of the scene. B and Other are written after A, so this also covers references that
// point forward.
const char* kScene = R"({"nodes": [
  {"name": "Root", "children": [
    {"name": "A", "tag": "FallObject", "position": [1, 2, 3],
     "components": [{"type": "TestTarget", "count": 7, "speed": 2.5, "label": "x", "offset": [0, 1, 0],
                     "partner": "../B", "peer": "/Other", "list": [1, 2, 3]}]},
    {"name": "B", "active": false}
  ]},
  {"name": "Other", "components": [{"type": "TestTarget"}]}
]})";
}  // namespace

TEST(SceneData, ReadsNodesFieldsAndReferences) {
  Engine engine;
  auto roots = LoadSceneText(kScene, "test.json");
  ASSERT_EQ(roots.size(), 2u);
  Node* a = roots[0]->Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag(), "FallObject");
  EXPECT_EQ(a->localPosition(), (Vec3{1, 2, 3}));
  auto* t = a->GetComponent<TestTarget>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count, 7);
  EXPECT_FLOAT_EQ(t->speed, 2.5f);
  EXPECT_EQ(t->label, "x");
  EXPECT_EQ(t->offset, (Vec3{0, 1, 0}));
  EXPECT_EQ(t->partner.get(), roots[0]->Find("B"));
  // The path names the node Other, but the field refers to a component, so it ends at the
  // TestTarget on that node.
  EXPECT_EQ(t->peer.get(), roots[1]->GetComponent<TestTarget>());
  EXPECT_EQ(t->list, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(roots[0]->Find("B")->activeSelf());
}

TEST(SceneData, CopyCarriesEditorValuesAndPointsInsideTheCopy) {
  Engine engine;
  auto roots = LoadSceneText(kScene, "test.json");
  Node* a = roots[0]->Find("A");
  // Differs from the default 0, so the 0 found in the copy shows that the value stayed behind.
  a->GetComponent<TestTarget>()->runtime_only = 9;
  // Copy the whole root: A's partner (B) is inside the copy, its peer (Other) is not.
  Node* copy = Instantiate(roots[0], roots[1]);
  auto* t = copy->Find("A")->GetComponent<TestTarget>();
  EXPECT_EQ(t->count, 7);
  EXPECT_EQ(t->runtime_only, 0);
  // B was copied along with Root, so the reference moves to the new B. The target of peer lies
  // outside the copied tree and stays the same object.
  EXPECT_EQ(t->partner.get(), copy->Find("B"));
  EXPECT_EQ(t->peer.get(), roots[1]->GetComponent<TestTarget>());
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(copy->parent(), roots[1]);
}

struct BadScene {
  const char* text;
  std::vector<std::string> fragments;  // every one must be in the message
};

// GoogleTest finds this function through the type of its argument and prints the JSON of a failing
// case instead of the raw bytes of the struct.
void PrintTo(const BadScene& b, std::ostream* os) { *os << b.text; }

class SceneDataErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneDataErrors, StopWithOneMessageNamingFileNodeAndField) {
  // Declared outside the try block, so that its roots can still be checked after the exception.
  Engine engine;
  try {
    LoadSceneText(GetParam().text, "bad.json");
    // Reached only if nothing was thrown. FAIL records the failure and returns from the test at
    // once.
    FAIL() << "loading should have failed";
  } catch (const SceneDataError& e) {
    std::string msg = e.what();
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    for (const auto& f : GetParam().fragments) EXPECT_NE(msg.find(f), std::string::npos) << msg << " lacks " << f;
  }
  EXPECT_TRUE(engine.roots().empty());  // nothing half-built is left in the scene
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDataErrors,
    ::testing::Values(
        BadScene{"{\"nodes\": [\n  {\"name\": \"A\",, }\n]}", {"bad.json:2:", "malformed JSON"}},
        BadScene{R"({"nodes": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
                 {"bad.json", "\"A/B\"", "unknown component type \"Nope\""}},
        BadScene{R"({"nodes": [{"name": "A", "components": [{"type": "TestTarget", "count": "seven"}]}]})",
                 {"\"A\"", "\"TestTarget\"", "\"count\"", "expected an integer"}},
        BadScene{R"({"nodes": [{"name": "A", "components": [{"type": "TestTarget", "partner": "Missing/Child"}]}]})",
                 {"\"A\"", "\"partner\"", "missing node \"Missing/Child\""}},
        BadScene{R"({"nodes": [{"name": "A", "components": [{"type": "TestTarget", "cuont": 1}]}]})",
                 {"\"cuont\"", "unknown field"}},
        BadScene{
            R"({"nodes": [{"name": "A", "components": [{"type": "TestTarget", "peer": "."}]}, {"name": "C", "components": [{"type": "TestTarget", "partner": "/Nowhere"}]}]})",
            {"\"C\"", "\"partner\"", "/Nowhere"}},
        BadScene{R"({"nodes": [{"template": "NoSuchTemplate"}]})", {"unknown template \"NoSuchTemplate\""}},
        BadScene{R"({"nodes": [{"name": "A", "components": [{"type": "MeshRenderer", "stencil": "Mask"}]}]})",
                 {"\"A\"", "\"stencil\"", "unknown stencil use \"Mask\" (None, Mark or Inside)"}},
        BadScene{R"([1, 2])", {"bad.json", "\"nodes\""}},
        BadScene{R"({"nodes": [{"name": "A", "position": [1e400, 0, 0]}]})", {"bad.json:1:39:", "1e400"}},
        BadScene{R"({"nodes": [{"name": "A", "components": [{"type": "TestTarget", "number_text": "99999999999"}]}]})",
                 {"bad.json", "\"A\"", "\"TestTarget\"", "\"number_text\"", "stoi"}},
        BadScene{"{\"nodes\": [{\"name\": \"A\",\n  \"components\": [{\"type\": \"TestTarget\", \"speed\": -1e400}]}]}",
                 {"bad.json:2:50:", "-1e400"}}));

TEST(SceneData, MissingFileIsReportedByName) {
  Engine engine;
  try {
    LoadSceneFile("/nonexistent/scene.json");
    FAIL();
  } catch (const SceneDataError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/scene.json"), std::string::npos);
  }
}

namespace {
// A chain of `depth` nodes, each the only child of the one above; the innermost may be a
// template copy.
std::string NestedNode(int depth, const std::string& innermost = R"({"name": "Leaf"})") {
  // Writes depth - 1 opening wrappers, the innermost node, and as many closings. A depth of 3
  // gives N, N and Leaf, and a depth of 1 gives the innermost node alone. Loops are used, not
  // recursion, so a depth of 20000 is no strain here.
  std::string text;
  for (int i = 1; i < depth; ++i) text += R"({"name": "N", "children": [)";
  text += innermost;
  for (int i = 1; i < depth; ++i) text += "]}";
  return text;
}
std::string NestedScene(int depth, const std::string& innermost = R"({"name": "Leaf"})") {
  return R"({"nodes": [)" + NestedNode(depth, innermost) + "]}";
}
}  // namespace

TEST(SceneData, NestingDeeperThanTheLimitIsRefused) {
  // A template two levels high, so that a copy counts for the levels it brings.
  testing_support::TempDir assets;
  std::filesystem::create_directories(assets.path / "templates");
  // The stream is a temporary and closes at the end of the statement, so the template is complete
  // before a scene asks for it.
  std::ofstream(assets.path / "templates" / "Pair.json") << R"({"name": "Pair", "children": [{"name": "Inner"}]})";
  testing_support::AssetsInFront in_front(assets.path);
  const std::string pair = R"({"template": "Pair"})";
  struct Case {
    std::string text;
    bool loads;
  };
  // The limit is 256 levels. With kMaxNodeDepth - 1 the copy of Pair stands at level 255 and its
  // child Inner at 256, which still loads; one level more puts Inner at 257, which is refused.
  const Case cases[] = {
      {NestedScene(kMaxNodeDepth), true},
      {NestedScene(kMaxNodeDepth + 1), false},
      {NestedScene(20000), false},  // deep enough to overflow the stack of a recursive reader
      {NestedScene(kMaxNodeDepth - 1, pair), true},
      {NestedScene(kMaxNodeDepth, pair), false},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps the roots of an earlier load out of the counts below.
    Engine engine;
    if (c.loads) {
      EXPECT_NO_THROW(LoadSceneText(c.text, "deep.json"));
      EXPECT_EQ(engine.roots().size(), 1u);
    } else {
      std::string msg = testing_support::SceneLoadError(c.text, "deep.json");
      // The node path in the message starts at the outermost node, so it begins with the wrappers'
      // names. Such a path can be very long, so only the first 100 characters are printed on
      // failure.
      EXPECT_EQ(msg.rfind("deep.json: node \"N/N/", 0), 0u) << msg.substr(0, 100);
      EXPECT_NE(msg.find("nodes nest deeper than 256 levels"), std::string::npos) << msg.substr(0, 100);
      EXPECT_TRUE(engine.roots().empty());
    }
  }
  // A template file is held to the same limit.
  std::ofstream(assets.path / "templates" / "Deep.json") << NestedNode(kMaxNodeDepth + 1);
  Engine engine;
  // The scene itself is one node deep, so the message has to name Deep.json, where the 257 levels
  // are.
  std::string msg = testing_support::SceneLoadError(R"({"nodes": [{"template": "Deep"}]})", "uses_deep.json");
  EXPECT_NE(msg.find("Deep.json"), std::string::npos) << msg.substr(0, 200);
  EXPECT_NE(msg.find("nodes nest deeper than 256 levels"), std::string::npos) << msg.substr(0, 200);
}
