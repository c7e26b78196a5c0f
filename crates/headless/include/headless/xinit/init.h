#pragma once

// headless::xinit::init: the library's start-up, once per application,
// before any window opens. In order: the key bindings of tab navigation, the
// text inputs, the rich text, the dialog, the drawer, the select list and the
// menu; then the tooltip chrome global (with the library's own chrome, which
// a styled kit may replace afterwards) and the backdrop global.

namespace zuda::app {
class App;
}

namespace headless::xinit {

void init(zuda::app::App& app);

}  // namespace headless::xinit
