/*
 * Builds a banner in code and keeps it in step with the store's problem text. Add creates the
 * canvas, banner and label and hands the banner to the component, OnUpdate switches it and sets
 * its text, and Shown reads the text back from the label. The child name "Label" ties the three
 * together.
 */
#include "app/StoreNotice.h"

#include "platform/core/engine.h"
#include "platform/io/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/text.h"

ZL_REGISTER(StoreNotice) {}

StoreNotice* StoreNotice::Add() {
  zl::Node* root = zl::Node::Create("StoreNotice");
  zl::KeepAcrossSceneLoads(root);
  auto* canvas = root->AddComponent<zl::Canvas>();
  canvas->sortingOrder = 1000;
  auto* scaler = root->AddComponent<zl::CanvasScaler>();
  scaler->screenMatchMode = zl::CanvasScaler::ScreenMatchMode::Expand;
  auto* notice = root->AddComponent<StoreNotice>();

  zl::Node* banner = zl::Node::Create("Banner", root);
  auto* rect = banner->AddComponent<zl::RectTransform>();
  // Both anchors lie on the parent's top edge and span its width; with the pivot at the top, the
  // 150 units of height hang downwards.
  rect->anchorMin = {0, 1};
  rect->anchorMax = {1, 1};
  rect->pivot = {0.5f, 1};
  rect->sizeDelta = {0, 150};
  auto* back = banner->AddComponent<zl::Image>();
  back->color = zl::Color(0.55f, 0.1f, 0.1f, 0.9f);
  // Banner and label take no raycasts, so they do not block touches on what lies beneath.
  back->raycastTarget = false;
  zl::Node* label = zl::Node::Create("Label", banner);
  label->AddComponent<zl::RectTransform>()->Stretch();
  auto* text = label->AddComponent<zl::Text>();
  text->fontSize = 34;
  text->color = zl::Color::White();
  text->raycastTarget = false;
  banner->SetActive(false);
  notice->banner_ = banner;
  return notice;
}

void StoreNotice::OnUpdate() {
  zl::Store* store = zl::Store::GetOrNull();
  // Retrying first lets the banner reflect the outcome of this frame's attempt.
  if (store) store->Retry();
  zl::Node* banner = banner_.get();
  if (!banner) return;
  const std::string problem = store ? store->problem() : std::string();
  if (banner->activeSelf() != !problem.empty()) banner->SetActive(!problem.empty());
  if (!problem.empty()) banner->Find("Label")->GetComponent<zl::Text>()->text = problem;
}

std::string StoreNotice::Shown() const {
  zl::Node* banner = banner_.get();
  if (!banner || !banner->activeInHierarchy()) return "";
  auto* text = banner->Find("Label")->GetComponent<zl::Text>();
  return text ? text->text : "";
}
