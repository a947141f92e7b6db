/*
 * Keeps the table of registered types by name and uses their descriptions to copy whole node
 * trees. A copy takes two passes: the first builds all nodes and components and records each
 * original with its copy, the second copies the fields with that record at hand. The tree stays
 * detached, and so inactive, until Instantiate places it, so activation hooks meet filled fields.
 */
#include "platform/core/registry.h"

#include <algorithm>
#include <functional>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace zl {

// ---- Registry ----

TypeRegistry& TypeRegistry::Get() {
  // Built on the first call, so code that runs during static initialisation can already use it.
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Add(const std::string& name) {
  // Adding a known name returns the existing entry. Entries are allocated one by one, so
  // references to them survive the growth of storage_.
  auto& slot = types_[name];
  if (!slot) {
    storage_.push_back(std::make_unique<TypeInfo>());
    slot = storage_.back().get();
    slot->name = name;
  }
  return *slot;
}

// Both names lead to the same entry; a name already taken keeps its old meaning.
void TypeRegistry::Alias(const std::string& name, TypeInfo& info) { types_.try_emplace(name, &info); }

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

// Searches from the front, so the earlier of two equal names wins, the reverse of FindMethod.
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

// ---- Copies ----

Object* CloneContext::Find(const Object* original) const {
  // Sorting waits for the first lookup, so pairs can be appended cheaply while the tree is built;
  // later lookups are binary searches.
  if (!sorted_) {
    std::sort(pairs_.begin(), pairs_.end(),
              [](const auto& a, const auto& b) { return std::less<const Object*>()(a.first, b.first); });
    sorted_ = true;
  }
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), original, [](const auto& pair, const Object* key) {
    return std::less<const Object*>()(pair.first, key);
  });
  // lower_bound may stop at a neighbouring key, hence the check; an object outside the copied tree
  // gives null.
  return it != pairs_.end() && it->first == original ? it->second : nullptr;
}

namespace {

size_t CountObjects(const Node& n) {
  // One for the node plus its components: a node with two components and one bare child counts 3 +
  // 1 = 4.
  size_t count = 1 + n.components().size();
  for (const auto& ch : n.children()) count += CountObjects(*ch);
  return count;
}

void CloneStructure(const Node& src, Node& dst, CloneContext& ctx,
                    std::vector<std::pair<const Component*, Component*>>& pairs) {
  ctx.Add(&src, &dst);
  dst.SetTag(src.tag());
  dst.SetActive(src.activeSelf());
  dst.SetLocalPosition(src.localPosition());
  dst.SetLocalRotation(src.localRotation());
  dst.SetLocalScale(src.localScale());
  dst.Reserve(src.children().size(), src.components().size());
  for (const auto& c : src.components()) {
    const TypeInfo& info = c->Type();
    // Without a factory the component is logged and left out, while the rest of the tree is still
    // copied.
    if (!info.create) {
      Log::Error("cannot copy component " + info.name + " of node " + src.Path());
      continue;
    }
    Component* copy = dst.AddComponent(info.create());
    copy->SetEnabled(c->enabled());
    ctx.Add(c.get(), copy);
    pairs.emplace_back(c.get(), copy);
  }
  for (const auto& ch : src.children()) {
    auto child = Node::CreateDetached(ch->name());
    Node* raw = child.get();
    // Adopted while still empty; raw stays valid because only ownership moves, not the node.
    dst.AdoptChild(std::move(child));
    CloneStructure(*ch, *raw, ctx, pairs);
  }
}
}  // namespace

std::unique_ptr<Node> CloneTree(const Node& original) {
  CloneContext ctx;
  const size_t objects = CountObjects(original);
  ctx.Reserve(objects);
  std::vector<std::pair<const Component*, Component*>> pairs;
  pairs.reserve(objects);
  auto root = Node::CreateDetached(original.name());
  CloneStructure(original, *root, ctx, pairs);
  // Must follow the full structure pass, since a field may refer to a node or component anywhere
  // in the tree.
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
