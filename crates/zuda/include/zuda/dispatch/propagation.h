#pragma once

namespace zuda::dispatch {

// The propagation flag of one dispatch of an event or an action: on when the
// dispatch begins; a listener stops it (App::stop_propagation) and the
// dispatch then calls no further listener. The dispatch owns it and reads
// it after each listener; the App only keeps track of which dispatch is in
// progress, so a listener's call reaches the dispatch it runs in.
class Propagation {
 public:
  bool on() const { return on_; }
  void stop() { on_ = false; }
  // Lets the dispatch go on (an action a bubble listener passes on).
  void resume() { on_ = true; }

 private:
  bool on_ = true;
};

}  // namespace zuda::dispatch
