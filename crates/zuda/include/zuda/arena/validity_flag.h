#pragma once

// ValidityFlag: the "still valid" flag of one arena generation, shared by the
// arena and by every box allocated in that generation.
//
// It starts set; the clear that ends the generation unsets it, and it is never
// set again (the arena takes a fresh flag for the next generation). Boxes may
// outlive their generation, so the flag is reference-counted and lives until
// its last holder lets go. Arenas never cross threads, so the count is a plain
// integer, not an atomic. A moved-from flag is empty and reads as unset.

#include <cstddef>
#include <memory>
#include <utility>

namespace zuda::arena {

class ValidityFlag {
 public:
  // A new flag, set, with this handle as its only holder.
  static ValidityFlag fresh() { return ValidityFlag(std::make_unique<Cell>().release()); }

  ValidityFlag(const ValidityFlag& other) noexcept : cell_(other.cell_) {
    if (cell_ != nullptr) ++cell_->holders;
  }
  ValidityFlag(ValidityFlag&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
  ValidityFlag& operator=(ValidityFlag other) noexcept {
    std::swap(cell_, other.cell_);
    return *this;
  }
  ~ValidityFlag() { release(); }

  // True while the generation lasts; false once it ended, or when empty.
  bool is_set() const noexcept { return cell_ != nullptr && cell_->set; }
  // True for a moved-from handle, which shares no flag.
  bool is_empty() const noexcept { return cell_ == nullptr; }
  // Ends the generation for every holder. Requires a non-empty handle.
  void unset() noexcept { cell_->set = false; }

 private:
  struct Cell {
    std::size_t holders = 1;
    bool set = true;
  };

  explicit ValidityFlag(Cell* cell) noexcept : cell_(cell) {}

  void release() noexcept {
    if (cell_ != nullptr && --cell_->holders == 0) {
      // The last holder owns the cell.
      std::unique_ptr<Cell> last{cell_};
    }
    cell_ = nullptr;
  }

  Cell* cell_;
};

}  // namespace zuda::arena
