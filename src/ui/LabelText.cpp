/*
 * Finds the label through the common text base, so one lookup covers both kinds.
 */
#include "ui/LabelText.h"

#include "platform/core/node.h"
#include "platform/ui/text.h"

void SetLabelText(zl::Node* node, const std::string& text) {
  if (!node) return;
  if (auto* label = node->GetComponent<zl::TextBase>()) label->text = text;
}
