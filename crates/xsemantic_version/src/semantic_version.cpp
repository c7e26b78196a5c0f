#include "xsemantic_version/semantic_version.h"

namespace xsemantic_version {

std::string SemanticVersion::to_string() const { return fmt::format("{}", *this); }

}  // namespace xsemantic_version
