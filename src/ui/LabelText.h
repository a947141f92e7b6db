#pragma once
// Sets the text of the label (plain or rich) on a node; a missing node or label is skipped.
#include <string>

namespace zl {
class Node;
}

void SetLabelText(zl::Node* node, const std::string& text);
