#pragma once
// Scenes and templates as JSON files.
//
// A scene file:    {"nodes": [NODE, ...]}
// A template file (assets/templates/NAME.json): NODE
// NODE:
//   {"name": "Hole",                         required
//    "tag": "FallObject", "active": true,     optional
//    "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],   local
//    "components": [{"type": "HoleAction", "move_speed_": 6, ...}, ...],   "enabled": false
//                                            on a component starts it disabled
//    "children": [NODE, ...],
//    "template": "Battery"}                  optional: the node is a copy of that template;
//                                            the other keys override or extend the copy
// Component fields are read by the types' registrations (core/registry.h). References are node
// paths: "A/B" below the component's node, "." and ".." as usual, "/Root/A" from the scene's
// roots (in a template, from the template's root node). Templates by name.
// Bounds, each refused like any other error:
// - nodes nest at most kMaxNodeDepth levels deep (a root is level 1), counting the levels a
//   template copy brings, also while the template files are read (a template a component
//   names counts as a child of its node);
// - templates are read one inside another (a template naming a template, ...) at most
//   kMaxTemplateNesting files deep;
// - one scene file makes at most kMaxSceneNodes nodes, counting the nodes of the templates
//   it reads and of every copy;
// - a scene or template file holds at most kMaxSceneFileBytes.
// Any error stops loading with one SceneDataError naming the file, node path and field.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/fields.h"

namespace zl {

inline constexpr int kMaxNodeDepth = 256;
inline constexpr int kMaxTemplateNesting = 64;
inline constexpr int64_t kMaxSceneNodes = 1'000'000;
inline constexpr uintmax_t kMaxSceneFileBytes = 32u << 20;

// The templates of the running engine, loaded on first use: TemplateLibrary::Of(engine).
class TemplateLibrary {
 public:
  static TemplateLibrary& Of(Engine& engine) { return engine.Attachment<TemplateLibrary>(); }

  // The template assets/templates/NAME.json, loaded on first use; `from` is where a file
  // being read names it (its depth and node budget go on counting).
  Template Get(const std::string& name, const LoadContext* from = nullptr);
  bool Has(const std::string& name);

 private:
  std::map<std::string, std::unique_ptr<Node>> loaded_;
  std::vector<std::string> loading_;  // to report templates that contain themselves
};

template <>
struct FieldCodec<Template> {
  static void Read(const Json& j, Template& v, const LoadContext& ctx);
  static void Copy(const Template& s, Template& d, const CloneContext&) { d = s; }
};

// Loads a scene file into the running engine (the current scene is not unloaded first).
// Returns the new roots. Throws SceneDataError.
std::vector<Node*> LoadSceneFile(const std::filesystem::path& file);
std::vector<Node*> LoadSceneText(const std::string& text, const std::string& file_label);

// The same in two steps, so that the building can run on another thread while the engine's
// thread does other work (opening the window): a built scene is detached trees, with every
// reference resolved, that the engine does not know of yet. Building reads the running
// engine's roots and fills its template library, so while it runs the engine's thread leaves
// the engine alone. Throws SceneDataError.
struct BuiltScene {
  std::vector<std::unique_ptr<Node>> roots;
};
BuiltScene BuildSceneFile(const std::filesystem::path& file);
// Hands the built roots to the running engine; returns them. On the engine's thread.
std::vector<Node*> AdoptScene(BuiltScene scene);

// Builds a detached node tree from one NODE object (for templates and tests); `from` as for
// TemplateLibrary::Get.
std::unique_ptr<Node> BuildDetachedTree(const Json& node, const std::string& file_label,
                                        const LoadContext* from = nullptr);

// Parses JSON text, reporting a syntax error with its line and column.
Json ParseJsonText(const std::string& text, const std::string& file_label);

}  // namespace zl
