#include "platform/scene/loader.h"

#include <algorithm>

#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"
#include "platform/core/log.h"

namespace zl {

// ---- Registry ----

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Add(const std::string& name) {
  auto& slot = types_[name];
  if (!slot) {
    storage_.push_back(std::make_unique<TypeInfo>());
    slot = storage_.back().get();
    slot->name = name;
  }
  return *slot;
}

void TypeRegistry::Alias(const std::string& name, TypeInfo& info) { types_.try_emplace(name, &info); }

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  // Later registrations (the derived class) win over inherited ones.
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (it->name == method) return &*it;
  return nullptr;
}

// ---- Context and basic codecs ----

std::string LoadContext::Where() const {
  std::string w = file;
  if (!node_path.empty()) w += ": node \"" + node_path + "\"";
  if (!component.empty()) w += ": component \"" + component + "\"";
  if (!field.empty()) w += ": field \"" + field + "\"";
  return w;
}

void LoadContext::Fail(std::string_view what) const { throw SceneDataError(Where() + ": " + std::string(what)); }

static std::string_view NextSegment(std::string_view& path) {
  size_t slash = path.find('/');
  std::string_view part = path.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  return part;
}

Node* LoadContext::ResolvePath(std::string_view path) const {
  Node* cur = node;
  if (!path.empty() && path[0] == '/') {
    path.remove_prefix(1);
    if (scene_file) {
      std::string_view first = NextSegment(path);
      cur = nullptr;
      if (scene_roots)
        for (Node* r : *scene_roots)
          if (r->name() == first) {
            cur = r;
            break;
          }
      if (!cur)
        for (const auto& r : Engine::Current().roots())
          if (r->name() == first) {
            cur = r.get();
            break;
          }
    } else {
      cur = file_root;  // in a template, "/" is the template's root node
    }
  }
  while (cur && !path.empty()) {
    std::string_view part = NextSegment(path);
    if (part.empty() || part == ".") continue;
    cur = part == ".." ? cur->parent() : cur->Find(part);
  }
  return cur;
}

const char* JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

void FieldCodec<bool>::Read(const Json& j, bool& v, const LoadContext& ctx) {
  if (!j.is_boolean()) ctx.Fail(std::string("expected true or false, got ") + JsonTypeName(j));
  v = j.get<bool>();
}

void FieldCodec<std::string>::Read(const Json& j, std::string& v, const LoadContext& ctx) {
  if (j.is_null()) {
    v.clear();
    return;
  }
  if (!j.is_string()) ctx.Fail(std::string("expected a string, got ") + JsonTypeName(j));
  v = j.get<std::string>();
}

static void ReadNumbers(const Json& j, float* out, size_t min_n, size_t max_n, const LoadContext& ctx) {
  if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
    ctx.Fail("expected an array of " + (min_n == max_n ? std::to_string(min_n) : std::to_string(min_n) + " to " +
                                                                                     std::to_string(max_n)) +
             " numbers, got " + JsonTypeName(j));
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) ctx.Fail("expected numbers in the array, got " + std::string(JsonTypeName(j[i])));
    out[i] = j[i].get<float>();
  }
}

void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, const LoadContext& ctx) {
  float f[2];
  ReadNumbers(j, f, 2, 2, ctx);
  v = {f[0], f[1]};
}

void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, const LoadContext& ctx) {
  float f[3];
  ReadNumbers(j, f, 3, 3, ctx);
  v = {f[0], f[1], f[2]};
}

void FieldCodec<Quat>::Read(const Json& j, Quat& v, const LoadContext& ctx) {
  Vec3 e;
  FieldCodec<Vec3>::Read(j, e, ctx);
  v = Quat::Euler(e);
}

void FieldCodec<Rect>::Read(const Json& j, Rect& v, const LoadContext& ctx) {
  float f[4];
  ReadNumbers(j, f, 4, 4, ctx);
  v = {f[0], f[1], f[2], f[3]};
}

void FieldCodec<Color>::Read(const Json& j, Color& v, const LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [&](size_t i) -> float {
      auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        ctx.Fail("bad colour \"" + s + "\"");
      };
      return static_cast<float>(digit(s[i]) * 16 + digit(s[i + 1])) / 255.0f;
    };
    if (s.size() != 7 && s.size() != 9) ctx.Fail("bad colour \"" + s + "\", expected #RRGGBB or #RRGGBBAA");
    if (s[0] != '#') ctx.Fail("bad colour \"" + s + "\", expected #RRGGBB or #RRGGBBAA");
    v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    return;
  }
  float f[4] = {1, 1, 1, 1};
  ReadNumbers(j, f, 3, 4, ctx);
  v = {f[0], f[1], f[2], f[3]};
}

void FieldCodec<Template>::Read(const Json& j, Template& v, const LoadContext& ctx) {
  if (j.is_null()) {
    v = Template();
    return;
  }
  if (!j.is_string()) ctx.Fail(std::string("expected a template name, got ") + JsonTypeName(j));
  std::string name = j.get<std::string>();
  TemplateLibrary& lib = Engine::Current().templates();
  if (!lib.Has(name)) ctx.Fail("unknown template \"" + name + "\" (no file templates/" + name + ".json)");
  v = lib.Get(name);
}

// ---- Parsing ----

Json ParseJsonText(const std::string& text, const std::string& file_label) {
  Json doc;
  JsonTextError e;
  if (!ParseJson(text, doc, e)) {
    throw SceneDataError(file_label + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) +
                         ": malformed JSON: " + e.what);
  }
  return doc;
}

// ---- Building trees ----

namespace {

std::string TooDeep() { return "nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels"; }

// Levels of a tree: 1 for a node without children. Loaded trees are never deeper than
// kMaxNodeDepth, so the recursion stays shallow.
int TreeHeight(const Node& node) {
  int below = 0;
  for (const auto& ch : node.children()) below = std::max(below, TreeHeight(*ch));
  return below + 1;
}

struct Builder {
  std::string file;
  bool scene_file = false;
  std::vector<Node*> scene_roots;
  Node* file_root = nullptr;
  std::vector<std::function<void()>> deferred;

  LoadContext Context(Node* node, const std::string& path) {
    LoadContext ctx;
    ctx.file = file;
    ctx.node_path = path;
    ctx.node = node;
    ctx.file_root = file_root;
    ctx.scene_file = scene_file;
    ctx.scene_roots = &scene_roots;
    ctx.deferred = &deferred;
    return ctx;
  }

  static const Json* Key(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  void ReadComponent(Node* node, const Json& entry, const std::string& path, size_t index) {
    LoadContext ctx = Context(node, path);
    ctx.field = "components[" + std::to_string(index) + "]";
    if (!entry.is_object()) ctx.Fail(std::string("expected an object, got ") + JsonTypeName(entry));
    const Json* type = Key(entry, "type");
    if (!type || !type->is_string()) ctx.Fail("a component needs a \"type\" name");
    std::string type_name = type->get<std::string>();
    ctx.field.clear();
    ctx.component = type_name;
    const TypeInfo* info = TypeRegistry::Get().Find(type_name);
    if (!info) ctx.Fail("unknown component type \"" + type_name + "\"");
    // On a template copy, the data overrides the fields of the component it already has.
    Component* target = nullptr;
    for (const auto& c : node->components())
      if (&c->Type() == info) target = c.get();
    if (!target) {
      if (!info->create) ctx.Fail("component type \"" + type_name + "\" cannot be created from data");
      target = node->AddComponent(info->create());
    }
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
        throw;
      } catch (const std::exception& e) {  // a library's own error while reading the value
        fctx.Fail(e.what());
      }
    }
  }

  void ApplyNodeKeys(Node* node, const Json& obj, const std::string& path) {
    LoadContext ctx = Context(node, path);
    static const char* known[] = {"name", "tag", "active", "position", "rotation", "scale", "components", "children", "template"};
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
          std::end(known)) {
        ctx.field = it.key();
        ctx.Fail("unknown node key");
      }
    if (const Json* tag = Key(obj, "tag")) {
      ctx.field = "tag";
      std::string t;
      FieldCodec<std::string>::Read(*tag, t, ctx);
      node->SetTag(t);
    }
    if (const Json* a = Key(obj, "active")) {
      ctx.field = "active";
      bool v = true;
      FieldCodec<bool>::Read(*a, v, ctx);
      node->SetActive(v);
    }
    if (const Json* p = Key(obj, "position")) {
      ctx.field = "position";
      Vec3 v;
      FieldCodec<Vec3>::Read(*p, v, ctx);
      node->SetLocalPosition(v);
    }
    if (const Json* r = Key(obj, "rotation")) {
      ctx.field = "rotation";
      Quat q;
      FieldCodec<Quat>::Read(*r, q, ctx);
      node->SetLocalRotation(q);
    }
    if (const Json* s = Key(obj, "scale")) {
      ctx.field = "scale";
      Vec3 v;
      FieldCodec<Vec3>::Read(*s, v, ctx);
      node->SetLocalScale(v);
    }
  }

  // `depth` is the depth of the node being built: 1 for a root.
  std::unique_ptr<Node> Build(const Json& obj, Node* parent, const std::string& parent_path, int depth) {
    LoadContext ctx = Context(parent, parent_path);
    if (depth > kMaxNodeDepth) ctx.Fail(TooDeep());
    if (!obj.is_object()) ctx.Fail(std::string("expected a node object, got ") + JsonTypeName(obj));
    const Json* name = Key(obj, "name");
    const Json* tmpl = Key(obj, "template");
    if ((!name || !name->is_string()) && !tmpl) ctx.Fail("a node needs a \"name\"");
    std::unique_ptr<Node> node;
    if (tmpl) {
      ctx.field = "template";
      Template t;
      FieldCodec<Template>::Read(*tmpl, t, ctx);
      if (depth + TreeHeight(*t.root()) - 1 > kMaxNodeDepth) ctx.Fail(TooDeep());
      node = CloneTree(*t.root());
      if (name) {
        ctx.field = "name";
        std::string n;
        FieldCodec<std::string>::Read(*name, n, ctx);
        node->SetName(n);
      }
    } else {
      node = Node::CreateDetached(name->get<std::string>());
    }
    std::string path = parent_path.empty() ? node->name() : parent_path + "/" + node->name();
    if (!file_root) file_root = node.get();
    ApplyNodeKeys(node.get(), obj, path);
    if (const Json* comps = Key(obj, "components")) {
      if (!comps->is_array()) {
        LoadContext c = Context(node.get(), path);
        c.field = "components";
        c.Fail(std::string("expected an array, got ") + JsonTypeName(*comps));
      }
      for (size_t i = 0; i < comps->size(); ++i) ReadComponent(node.get(), (*comps)[i], path, i);
    }
    if (const Json* children = Key(obj, "children")) {
      if (!children->is_array()) {
        LoadContext c = Context(node.get(), path);
        c.field = "children";
        c.Fail(std::string("expected an array, got ") + JsonTypeName(*children));
      }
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

std::unique_ptr<Node> BuildDetachedTree(const Json& node, const std::string& file_label) {
  Builder b;
  b.file = file_label;
  auto root = b.Build(node, nullptr, "", 1);
  b.ResolveDeferred();
  return root;
}

std::vector<Node*> LoadSceneText(const std::string& text, const std::string& file_label) {
  Json doc = ParseJsonText(text, file_label);
  Builder b;
  b.file = file_label;
  b.scene_file = true;
  LoadContext top = b.Context(nullptr, "");
  if (!doc.is_object()) top.Fail("a scene file holds an object with a \"nodes\" array");
  auto nodes = doc.find("nodes");
  if (nodes == doc.end() || !nodes->is_array()) top.Fail("a scene file holds an object with a \"nodes\" array");
  std::vector<std::unique_ptr<Node>> staged;
  // Every root is built before any reference is resolved, so "/Root/..." reaches them all.
  for (const auto& n : *nodes) {
    b.file_root = nullptr;
    staged.push_back(b.Build(n, nullptr, "", 1));
    b.scene_roots.push_back(staged.back().get());
  }
  b.ResolveDeferred();
  std::vector<Node*> out;
  Engine& engine = Engine::Current();
  for (auto& n : staged) out.push_back(engine.AdoptRoot(std::move(n)));
  return out;
}

std::vector<Node*> LoadSceneFile(const std::filesystem::path& file) {
  auto text = ReadFileText(file);
  if (!text) throw SceneDataError(file.string() + ": cannot read the scene file");
  return LoadSceneText(*text, file.string());
}

// ---- Templates ----

bool TemplateLibrary::Has(const std::string& name) {
  return loaded_.count(name) || !Assets::Resolve("templates/" + name + ".json").empty();
}

Template TemplateLibrary::Get(const std::string& name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return Template(it->second.get(), name);
  std::string rel = "templates/" + name + ".json";
  auto path = Assets::Resolve(rel);
  if (path.empty()) throw SceneDataError(rel + ": no such template");
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
    throw SceneDataError(path.string() + ": the template \"" + name + "\" contains itself");
  auto text = ReadFileText(path);
  if (!text) throw SceneDataError(path.string() + ": cannot read the template file");
  loading_.push_back(name);
  struct PopGuard {
    std::vector<std::string>& v;
    ~PopGuard() { v.pop_back(); }
  } guard{loading_};
  Json doc = ParseJsonText(*text, path.string());
  auto root = BuildDetachedTree(doc, path.string());
  Node* raw = root.get();
  loaded_[name] = std::move(root);
  return Template(raw, name);
}

// ---- Copies ----

namespace {
void CloneStructure(const Node& src, Node& dst, CloneContext& ctx,
                    std::vector<std::pair<const Component*, Component*>>& pairs) {
  ctx.map[&src] = &dst;
  dst.SetTag(src.tag());
  dst.SetActive(src.activeSelf());
  dst.SetLocalPosition(src.localPosition());
  dst.SetLocalRotation(src.localRotation());
  dst.SetLocalScale(src.localScale());
  for (const auto& c : src.components()) {
    const TypeInfo& info = c->Type();
    if (!info.create) {
      Log::Error("cannot copy component " + info.name + " of node " + src.Path());
      continue;
    }
    Component* copy = dst.AddComponent(info.create());
    copy->SetEnabled(c->enabled());
    ctx.map[c.get()] = copy;
    pairs.emplace_back(c.get(), copy);
  }
  for (const auto& ch : src.children()) {
    auto child = Node::CreateDetached(ch->name());
    Node* raw = child.get();
    dst.AdoptChild(std::move(child));
    CloneStructure(*ch, *raw, ctx, pairs);
  }
}
}  // namespace

std::unique_ptr<Node> CloneTree(const Node& original) {
  CloneContext ctx;
  std::vector<std::pair<const Component*, Component*>> pairs;
  auto root = Node::CreateDetached(original.name());
  CloneStructure(original, *root, ctx, pairs);
  for (auto& [src, dst] : pairs)
    for (const auto& f : src->Type().fields) f.copy(*src, *dst, ctx);
  return root;
}

Node* Instantiate(const Node* original, Node* parent) {
  if (!original) return nullptr;
  auto copy = CloneTree(*original);
  return parent ? parent->AdoptChild(std::move(copy)) : Engine::Current().AdoptRoot(std::move(copy));
}

Node* Instantiate(const Template& original, Node* parent) { return Instantiate(original.root(), parent); }

}  // namespace zl
