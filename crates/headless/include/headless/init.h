#pragma once

// headless::init: the library's start-up, once per application: the key
// bindings of the text inputs, the rich text, the dialog, the drawer, the
// select list and the menu, then the tooltip chrome global (with the
// library's own chrome) and the backdrop global.

namespace zuda::app {
class App;
}

namespace headless {

void init(zuda::app::App& app);

}  // namespace headless
