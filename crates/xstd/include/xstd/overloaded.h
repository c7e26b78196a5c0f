#pragma once

// A visitor made of several callables, one per alternative, for std::visit:
//
//   std::visit(xstd::Overloaded{
//                  [](const Text& text) { ... },
//                  [](const Image& image) { ... },
//              },
//              content);

namespace xstd {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace xstd
