#pragma once

// A single-thread cell that checks its borrows at run time: any number of
// shared borrows, or exactly one exclusive borrow, at a time. A conflicting
// borrow is a programming error and stops the program:
//
//   exclusive borrow while any borrow is active  -> "already borrowed"
//   shared borrow while borrowed exclusively     -> "already mutably borrowed"
//
// Borrows are RAII guards; the borrow ends when the guard is destroyed.
// Guards are movable (a moved-from guard releases nothing) and must not
// outlive the cell.
//
//   util::BorrowCell<Keymap> keymap;
//   { auto map = keymap.borrow_mut(); map->add(binding); }

#include <cstdint>
#include <utility>

#include "xlog/fatal.h"

namespace zuda::util {

template <typename T>
class BorrowCell {
 public:
  class Ref {
   public:
    Ref(Ref&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Ref& operator=(Ref&&) = delete;
    ~Ref() {
      if (cell_ != nullptr) --cell_->borrows_;
    }

    const T& operator*() const { return cell_->value_; }
    const T* operator->() const { return &cell_->value_; }

   private:
    friend class BorrowCell;
    explicit Ref(const BorrowCell* cell) : cell_(cell) { ++cell_->borrows_; }
    const BorrowCell* cell_;
  };

  class RefMut {
   public:
    RefMut(RefMut&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    RefMut& operator=(RefMut&&) = delete;
    ~RefMut() {
      if (cell_ != nullptr) cell_->borrows_ = 0;
    }

    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    friend class BorrowCell;
    explicit RefMut(BorrowCell* cell) : cell_(cell) { cell_->borrows_ = kExclusive; }
    BorrowCell* cell_;
  };

  template <typename... Args>
  explicit BorrowCell(Args&&... args) : value_(std::forward<Args>(args)...) {}

  BorrowCell(const BorrowCell&) = delete;
  BorrowCell& operator=(const BorrowCell&) = delete;

  Ref borrow(xlog::Location caller = xlog::Location::current()) const {
    if (borrows_ == kExclusive) xlog::fatal("already mutably borrowed", caller);
    return Ref(this);
  }

  RefMut borrow_mut(xlog::Location caller = xlog::Location::current()) {
    if (borrows_ != 0) xlog::fatal("already borrowed", caller);
    return RefMut(this);
  }

  bool is_borrowed() const { return borrows_ != 0; }

 private:
  static constexpr std::int32_t kExclusive = -1;

  T value_;
  // Number of shared borrows, or kExclusive.
  mutable std::int32_t borrows_ = 0;
};

}  // namespace zuda::util
