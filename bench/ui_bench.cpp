// What the UI costs per frame: a pointer hit test against a HUD of many widgets, and the
// animators of many HUD groups playing at once.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

using namespace zl;

namespace {

// `count` buttons with a label each, in a grid filling the reference screen.
void BuildHud(int count) {
  // Both benchmarks construct their Engine before any node is created; this helper relies on its
  // caller for that.
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  Node* size = Node::Create("Size", canvas);
  int columns = 10;
  for (int i = 0; i < count; ++i) {
    Node* b = Node::Create("Button" + std::to_string(i), size);
    auto* rt = b->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    // Each row holds ten buttons, and the 108 x 40 pitch leaves gaps of 8 and 4 around a 100 x 36
    // button. Button 25 is in column 5, row 2, so it sits at {540, 80}.
    rt->anchoredPosition = {static_cast<float>(i % columns) * 108, static_cast<float>(i / columns) * 40};
    rt->sizeDelta = {100, 36};
    b->AddComponent<Image>();
    b->AddComponent<Button>();
    Node* label = Node::Create("Label", b);
    label->AddComponent<RectTransform>()->Stretch();
    label->AddComponent<RichText>()->text = "<b>" + std::to_string(i) + "</b>";
  }
}

void BM_RaycastAll(benchmark::State& state) {
  Engine engine;
  Node::Create("EventSystem")->AddComponent<EventSystem>();
  BuildHud(static_cast<int>(state.range(0)));
  EventSystem* es = EventSystem::current();
  PointerEventData data(es);
  data.position = {50, 20};
  std::vector<RaycastResult> hits;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later iterations need not pay for growing it again.
    hits.clear();
    es->RaycastAll(data, hits);
    benchmark::DoNotOptimize(hits.data());
  }
  // A button brings two graphics, its Image and its label's RichText: Arg(400) is reported as 800
  // graphics.
  state.SetLabel(std::to_string(state.range(0) * 2) + " graphics");
}
BENCHMARK(BM_RaycastAll)->Arg(25)->Arg(100)->Arg(400);

void BM_AnimatorsFrame(benchmark::State& state) {
  Engine engine;
  // Loaded once, outside the timed loop, and given to every animator.
  auto controller = AnimatorController::Load("EnergyBar");
  std::vector<Animator*> animators;
  for (int i = 0; i < state.range(0); ++i) {
    Node* back = Node::Create("EnergyBarBack");
    Node::Create("EnergyBar", back)->AddComponent<Image>();
    auto* a = back->AddComponent<Animator>();
    a->SetController(controller);
    a->SetBool("EmptyEnergy", true);
    animators.push_back(a);
  }
  for (auto _ : state) {
    for (Animator* a : animators) {
      // The trigger is set again before each advance, so no timed step runs without a fresh
      // request.
      a->SetTrigger("AddEnergy");
      a->Advance(1.0f / 60);
    }
  }
  // Counts one item per animator and iteration, which makes the item rates of 10 and 100 animators
  // comparable.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorsFrame)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
