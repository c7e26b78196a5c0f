#pragma once

namespace zuda::dispatch {

// The two passes of mouse, key and action dispatch: capture runs from the
// root down before bubble runs back up. Every listener is called in both and
// decides for itself.
enum class DispatchPhase { Bubble, Capture };

constexpr bool is_bubble(DispatchPhase phase) { return phase == DispatchPhase::Bubble; }
constexpr bool is_capture(DispatchPhase phase) { return phase == DispatchPhase::Capture; }

}  // namespace zuda::dispatch
