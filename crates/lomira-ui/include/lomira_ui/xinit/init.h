#pragma once

// lomira_ui::xinit::init: the kit's start-up, right after the
// behaviour-only components' (headless::xinit::init): it puts the kit's
// tooltip chrome in place of theirs and does nothing else.

namespace zuda::app {
class AppManager;
}

namespace lomira_ui::xinit {

void init(zuda::app::AppManager& manager);

}  // namespace lomira_ui::xinit
