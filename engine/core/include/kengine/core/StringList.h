// A singly linked list of strings (lists of names such as the intro list).
#pragma once
#include <cstdint>

#include "kengine/core/KString.h"

namespace KEngine {

class KStringList {
 public:
  struct Node {
    Node* next = nullptr;
    std::uint32_t word = 0;
    KString text;
  };

  KStringList() = default;
  KStringList(const KStringList&) = delete;
  KStringList& operator=(const KStringList&) = delete;
  ~KStringList() { Clear(); }

  // Appends a node holding (a shared copy of) the string; returns it.
  Node* PushBack(const KString& text, std::uint32_t word = 0);
  // Frees every node, releasing its string.
  void Clear();

  Node* Head() const noexcept { return head_; }
  Node* Tail() const noexcept { return tail_; }
  std::uint32_t Count() const noexcept { return count_; }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  std::uint32_t count_ = 0;
};

}  // namespace KEngine
