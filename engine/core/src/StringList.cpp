/*
 * Appends nodes to a singly linked list and frees them all, keeping head, tail and count in step.
 */
#include "kengine/core/StringList.h"

#include <memory>

namespace KEngine {

KStringList::Node* KStringList::PushBack(const KString& text, std::uint32_t word) {
  auto node = std::make_unique<Node>();
  node->word = word;
  node->text = text;
  Node* n = node.release();
  if (tail_) tail_->next = n;
  else head_ = n;
  tail_ = n;
  ++count_;
  return n;
}

void KStringList::Clear() {
  Node* n = head_;
  head_ = tail_ = nullptr;
  count_ = 0;
  while (n) {
    // Holds the old node until the pass ends, so next is still readable.
    std::unique_ptr<Node> dead(n);
    n = n->next;
  }
}

}  // namespace KEngine
