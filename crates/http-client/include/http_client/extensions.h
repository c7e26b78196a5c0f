#pragma once

// Typed values a request carries beside its head, one per type: the redirect
// policy, for one. Storing a value of a type already present replaces it.

#include <utility>
#include <vector>

#include "zuda/util/any_box.h"

namespace http_client {

class Extensions {
 public:
  template <typename T>
  void insert(T value) {
    remove<T>();
    boxes_.push_back(zuda::util::AnyBox::make<T>(std::move(value)));
  }

  template <typename T>
  const T* get() const {
    for (const auto& box : boxes_) {
      if (const T* value = box.template downcast<T>()) return value;
    }
    return nullptr;
  }

  template <typename T>
  bool remove() {
    return std::erase_if(boxes_, [](const zuda::util::AnyBox& box) { return box.is<T>(); }) > 0;
  }

  bool empty() const { return boxes_.empty(); }

 private:
  std::vector<zuda::util::AnyBox> boxes_;
};

}  // namespace http_client
