/*
 * Turns scene and template JSON into node trees. A Builder walks one file recursively: it creates
 * or clones a node, applies its keys, then its components, then its children, and queues
 * references until the file's nodes all exist. A template name goes through the codec to
 * TemplateLibrary, which hands out a cached tree or reads the file with a nested Builder that
 * continues the caller's depth and node budget. Scenes are built detached and given to the engine
 * in a separate last step, so an error while building leaves no partial scene there.
 */
#include "platform/scene/loader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/assets.h"

namespace zl {

// Null gives an empty Template. Has is asked before Get so that a missing file is reported with
// the node and field that name it; passing ctx on lets a first read continue at this depth and
// draw on the same budget.
void FieldCodec<Template>::Read(const Json& j, Template& v, const LoadContext& ctx) {
  std::optional<std::string> read = ReadJsonOptionalString(j, ctx, "a template name");
  if (!read) {
    v = Template();
    return;
  }
  const std::string& name = *read;
  TemplateLibrary& lib = TemplateLibrary::Of(Engine::Current());
  if (!lib.Has(name)) ctx.Fail("unknown template " + Log::Quote(name) + " (no file templates/NAME.json)");
  v = lib.Get(name, &ctx);
}

// ---- Building trees ----

namespace {

std::string TooDeep() { return "nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels"; }
std::string TooMany() {
  return "the scene makes more than " + std::to_string(kMaxSceneNodes) +
         " nodes (counting its templates and their copies)";
}

// A tree's levels (1 for a node without children) and nodes. Loaded trees are never deeper
// than kMaxNodeDepth, so the recursion stays shallow.
struct TreeShape {
  int height = 0;
  int64_t nodes = 0;
};
// A leaf gives height 1 and 1 node; a root with two leaves gives 2 and 3. The height holds the
// tallest child's until the node's own level is added at the end.
TreeShape ShapeOf(const Node& node) {
  TreeShape shape{0, 1};
  for (const auto& ch : node.children()) {
    TreeShape below = ShapeOf(*ch);
    shape.height = std::max(shape.height, below.height);
    shape.nodes += below.nodes;
  }
  ++shape.height;
  return shape;
}

// The state of reading one file. Contexts point into this object and queued references keep copies
// of those contexts, so ResolveDeferred must run while the Builder is alive and has not moved.
struct Builder {
  std::string file;
  bool scene_file = false;
  std::vector<Node*> scene_roots;
  Node* file_root = nullptr;
  std::vector<std::function<void()>> deferred;
  int base = 0;                       // levels above this file's roots: of the files that are reading it
  const LoadContext* from = nullptr;  // where the file that reads this one names it
  NodeBudget* budget = nullptr;

  // Takes `nodes` from the budget, or fails at `ctx`.
  void Spend(int64_t nodes, const LoadContext& ctx) {
    // Refuses before subtracting, so the budget cannot go below zero: with 5 left, a request for 6
    // fails and one for 5 leaves 0.
    if (nodes > budget->left) ctx.Fail(TooMany());
    budget->left -= nodes;
  }

  LoadContext Context(Node* node, const std::string& path) {
    LoadContext ctx;
    ctx.file = file;
    ctx.node_path = path;
    ctx.node = node;
    ctx.file_root = file_root;
    ctx.scene_file = scene_file;
    // A pointer rather than a copy, so a reference queued under the first root also sees the roots
    // added later.
    ctx.scene_roots = &scene_roots;
    ctx.deferred = &deferred;
    ctx.budget = budget;
    return ctx;
  }

  // `depth` is the node's, counting the files that are reading this one.
  void ReadComponent(Node* node, const Json& entry, const std::string& path, size_t index, int depth) {
    LoadContext ctx = Context(node, path);
    // A template named in a component's field is read as if its root hung one level below this
    // node: at level 3, that root counts as level 4.
    ctx.depth = depth;
    ctx.field = "components[" + std::to_string(index) + "]";
    if (!entry.is_object()) ctx.Fail(std::string("expected an object, got ") + JsonTypeName(entry));
    const Json* type = JsonMember(entry, "type");
    if (!type || !type->is_string()) ctx.Fail("a component needs a \"type\" name");
    std::string type_name = type->get<std::string>();
    ctx.field.clear();
    ctx.component = type_name;
    const TypeInfo* info = TypeRegistry::Get().Find(type_name);
    if (!info) ctx.Fail("unknown component type " + Log::Quote(type_name));
    // On a template copy, the data overrides the fields of the component it already has.
    Component* target = nullptr;
    // Without a break, the last component of the type wins. The search also sees what earlier
    // entries added, so a second entry of the same type in one list fills the same component
    // instead of adding another.
    for (const auto& c : node->components())
      if (&c->Type() == info) target = c.get();
    if (!target) {
      // A type without a create function can still be named here when the node already has such a
      // component, as a template copy may.
      if (!info->create) ctx.Fail("component type \"" + type_name + "\" cannot be created from data");
      target = node->AddComponent(info->create());
    }
    // The library keeps object members sorted by key, so fields are read in that order and not as
    // written in the file.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      if (it.key() == "type") continue;
      if (it.key() == "enabled") {  // every component can start disabled
        LoadContext fctx = ctx;
        fctx.field = "enabled";
        bool enabled = true;
        FieldCodec<bool>::Read(it.value(), enabled, fctx);
        target->SetEnabled(enabled);
        continue;
      }
      LoadContext fctx = ctx;
      fctx.field = it.key();
      const FieldInfo* f = info->FindField(it.key());
      if (!f) fctx.Fail("unknown field");
      try {
        f->read(*target, it.value(), fctx);
      } catch (const SceneDataError&) {
        // Already carries its place, so it passes unchanged. This handler must stay ahead of the
        // std::exception one, which would match it too and wrap the message a second time.
        throw;
      } catch (const std::exception& e) {  // a library's own error while reading the value
        fctx.Fail(e.what());
      }
    }
  }

  // Unknown keys are refused before anything is changed. Only keys that are present are applied,
  // so a template copy keeps its other values; name, template, components and children are
  // accepted here but handled by Build.
  void ApplyNodeKeys(Node* node, const Json& obj, const std::string& path) {
    LoadContext ctx = Context(node, path);
    static const char* known[] = {"name",  "tag",        "active",   "position", "rotation",
                                  "scale", "components", "children", "template"};
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
          std::end(known)) {
        ctx.field = it.key();
        ctx.Fail("unknown node key");
      }
    if (const Json* tag = JsonMember(obj, "tag")) {
      ctx.field = "tag";
      std::string t;
      FieldCodec<std::string>::Read(*tag, t, ctx);
      node->SetTag(t);
    }
    if (const Json* a = JsonMember(obj, "active")) {
      ctx.field = "active";
      bool v = true;
      FieldCodec<bool>::Read(*a, v, ctx);
      node->SetActive(v);
    }
    if (const Json* p = JsonMember(obj, "position")) {
      ctx.field = "position";
      Vec3 v;
      FieldCodec<Vec3>::Read(*p, v, ctx);
      node->SetLocalPosition(v);
    }
    if (const Json* r = JsonMember(obj, "rotation")) {
      ctx.field = "rotation";
      Quat q;
      FieldCodec<Quat>::Read(*r, q, ctx);
      node->SetLocalRotation(q);
    }
    if (const Json* s = JsonMember(obj, "scale")) {
      ctx.field = "scale";
      Vec3 v;
      FieldCodec<Vec3>::Read(*s, v, ctx);
      node->SetLocalScale(v);
    }
  }

  // `depth` is the depth of the node being built in its file: 1 for a root.
  std::unique_ptr<Node> Build(const Json& obj, Node* parent, const std::string& parent_path, int depth) {
    LoadContext ctx = Context(parent, parent_path);
    // With base 2 and a node at depth 3, a template named here gets base 4, so its root counts as
    // level 5, the same as this node.
    ctx.depth = base + depth - 1;  // a copy's root stands in this node's place
    // Tested on entry, before children are visited, so the recursion ends one level past the limit
    // however deep the JSON goes.
    if (base + depth > kMaxNodeDepth) {
      // Said where the template is named: the file alone is not too deep.
      if (from)
        from->Fail(TooDeep() + " (" + file + " goes deeper below node " + Log::Quote(parent_path, kQuotedPathChars) +
                   ")");
      ctx.Fail(TooDeep());
    }
    if (!obj.is_object()) ctx.Fail(std::string("expected a node object, got ") + JsonTypeName(obj));
    const Json* name = JsonMember(obj, "name");
    const Json* tmpl = JsonMember(obj, "template");
    // With a template the name may be left out and the copy keeps its own; a name that is not a
    // string is then refused by the string codec below.
    if ((!name || !name->is_string()) && !tmpl) ctx.Fail("a node needs a \"name\"");
    std::unique_ptr<Node> node;
    if (tmpl) {
      ctx.field = "template";
      Template t;
      FieldCodec<Template>::Read(*tmpl, t, ctx);
      const TreeShape shape = ShapeOf(*t.root());
      // The copy's root shares this node's level, hence the minus one: height 4 at depth 3 fills
      // levels 3 to 6.
      if (depth + shape.height - 1 > kMaxNodeDepth) ctx.Fail(TooDeep());
      // Charged before cloning, so an oversized copy is never made. Reading the file was charged
      // as well: a plain template of 10 nodes costs 20 at its first use and 10 at each later one.
      Spend(shape.nodes, ctx);
      node = CloneTree(*t.root());
      if (name) {
        ctx.field = "name";
        std::string n;
        FieldCodec<std::string>::Read(*name, n, ctx);
        node->SetName(n);
      }
    } else {
      Spend(1, ctx);
      node = Node::CreateDetached(name->get<std::string>());
    }
    std::string path = parent_path.empty() ? node->name() : parent_path + "/" + node->name();
    // The root gets here before its children are built, so it is the node that "/" paths of a
    // template start from.
    if (!file_root) file_root = node.get();
    ApplyNodeKeys(node.get(), obj, path);
    // A fresh context, since ctx still describes the parent and was made before the node existed.
    LoadContext at = Context(node.get(), path);
    if (const Json* comps = JsonMember(obj, "components")) {
      at.field = "components";
      size_t n = ReadJsonArray(*comps, at);
      for (size_t i = 0; i < n; ++i) ReadComponent(node.get(), (*comps)[i], path, i, base + depth);
    }
    if (const Json* children = JsonMember(obj, "children")) {
      at.field = "children";
      ReadJsonArray(*children, at);
      for (const auto& ch : *children) node->AdoptChild(Build(ch, node.get(), path, depth + 1));
    }
    return node;
  }

  void ResolveDeferred() {
    for (size_t i = 0; i < deferred.size(); ++i) deferred[i]();
    deferred.clear();
  }
};

}  // namespace

// Without `from`, levels count from zero and a budget of its own applies. References are resolved
// before returning, so a template's links are in place before it is copied.
std::unique_ptr<Node> BuildDetachedTree(const Json& node, const std::string& file_label, const LoadContext* from) {
  NodeBudget own{kMaxSceneNodes};
  Builder b;
  b.file = file_label;
  b.base = from ? from->depth : 0;
  b.from = from;
  b.budget = from && from->budget ? from->budget : &own;
  auto root = b.Build(node, nullptr, "", 1);
  b.ResolveDeferred();
  return root;
}

namespace {

BuiltScene BuildSceneText(const std::string& text, const std::string& file_label) {
  Json doc = ParseJsonText(text, file_label);
  NodeBudget budget{kMaxSceneNodes};
  Builder b;
  b.file = file_label;
  b.scene_file = true;
  b.budget = &budget;
  LoadContext top = b.Context(nullptr, "");
  if (!doc.is_object()) top.Fail("a scene file holds an object with a \"nodes\" array");
  auto nodes = doc.find("nodes");
  if (nodes == doc.end() || !nodes->is_array()) top.Fail("a scene file holds an object with a \"nodes\" array");
  BuiltScene built;
  // Every root is built before any reference is resolved, so "/Root/..." reaches them all.
  for (const auto& n : *nodes) {
    // Cleared so that the next root becomes its own file_root instead of keeping the previous one.
    b.file_root = nullptr;
    built.roots.push_back(b.Build(n, nullptr, "", 1));
    b.scene_roots.push_back(built.roots.back().get());
  }
  b.ResolveDeferred();
  return built;
}

}  // namespace

// Takes ownership of a finished scene and returns the engine's pointers in the order of the file's
// roots.
std::vector<Node*> AdoptScene(BuiltScene scene) {
  std::vector<Node*> out;
  Engine& engine = Engine::Current();
  for (auto& n : scene.roots) out.push_back(engine.AdoptRoot(std::move(n)));
  return out;
}

std::vector<Node*> LoadSceneText(const std::string& text, const std::string& file_label) {
  return AdoptScene(BuildSceneText(text, file_label));
}

// Leaves the roots unattached; the caller passes the result to AdoptScene when the scene should
// enter the engine.
BuiltScene BuildSceneFile(const std::filesystem::path& file) {
  std::string why;
  auto text = ReadFileText(file, kMaxSceneFileBytes, why);
  if (!text) throw SceneDataError(file.string() + ": cannot read the scene file: " + why);
  return BuildSceneText(*text, file.string());
}

std::vector<Node*> LoadSceneFile(const std::filesystem::path& file) { return AdoptScene(BuildSceneFile(file)); }

// ---- Templates ----

bool TemplateLibrary::Has(const std::string& name) {
  return loaded_.count(name) || !Assets::Resolve("templates/" + name + ".json").empty();
}

// The returned Template points at a tree owned by loaded_, which later calls for the same name
// share.
Template TemplateLibrary::Get(const std::string& name, const LoadContext* from) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return Template(it->second.get(), name);
  std::string rel = "templates/" + name + ".json";
  auto path = Assets::Resolve(rel);
  if (path.empty()) throw SceneDataError(rel + ": no such template");
  // loading_ lists the templates being read now, outermost first. If A names B and B names A, the
  // list is A, B when A is asked for again, and the read stops here instead of recursing.
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
    throw SceneDataError(path.string() + ": the template \"" + name + "\" contains itself");
  if (loading_.size() >= static_cast<size_t>(kMaxTemplateNesting)) {
    const std::string why = "the template \"" + name + "\" is read inside " + std::to_string(loading_.size()) +
                            " other templates; templates nest at most " + std::to_string(kMaxTemplateNesting) +
                            " files deep";
    if (from) from->Fail(why);
    throw SceneDataError(path.string() + ": " + why);
  }
  std::string why;
  auto text = ReadFileText(path, kMaxSceneFileBytes, why);
  if (!text) throw SceneDataError(path.string() + ": cannot read the template file: " + why);
  loading_.push_back(name);
  // Pops the name on errors too; a name left behind would make the next attempt look like a
  // template containing itself.
  struct PopGuard {
    std::vector<std::string>& v;
    ~PopGuard() { v.pop_back(); }
  } guard{loading_};
  Json doc = ParseJsonText(*text, path.string());
  auto root = BuildDetachedTree(doc, path.string(), from);
  Node* raw = root.get();
  // Stored only after the tree is complete, so a failed read caches nothing under this name and a
  // later call tries the file again.
  loaded_[name] = std::move(root);
  return Template(raw, name);
}

}  // namespace zl
