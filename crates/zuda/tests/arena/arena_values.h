#pragma once

// Values the arena tests allocate: plain bytes of a chosen size, and a value
// that writes its id to a log when it is destroyed.

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zuda::arena::testing {

// N bytes with alignment 1.
template <std::size_t N>
struct Bytes {
  std::array<std::byte, N> bytes;
};

class Tracked {
 public:
  Tracked(std::vector<std::string>& log, std::string id) : log_(log), id_(std::move(id)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { log_.push_back(id_); }

  const std::string& id() const { return id_; }

 private:
  std::vector<std::string>& log_;
  std::string id_;
};

}  // namespace zuda::arena::testing
