#pragma once

// The kit's choice between its two looks, made here and nowhere else. The
// kit Theme global names the look; a component asks draws_with_quillet and
// takes the quillet skin or the radix one. A component with only a radix
// skin so far stops the program under the quillet look (require_radix_skin)
// rather than draw itself unstyled.

#include <string_view>

#include "zuda/Forward.h"

namespace lomira_ui::components {

// Whether the kit Theme global names the quillet look.
bool draws_with_quillet(const zuda::app::App& app);

// Stops the program with `message` under the quillet look.
void require_radix_skin(const zuda::app::App& app, std::string_view message = "not yet implemented");

}  // namespace lomira_ui::components
