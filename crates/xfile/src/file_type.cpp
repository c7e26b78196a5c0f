/*
 * Makes FileType printable with fmt by writing the enumerator's name.
 */
#include "xfile/file_type.h"

#include <string_view>

namespace xfile {
namespace {

std::string_view name_of(FileType type) {
  switch (type) {
    case FileType::Pdf: return "Pdf";
    case FileType::Jpg: return "Jpg";
    case FileType::Wav: return "Wav";
    case FileType::Png: return "Png";
    case FileType::Txt: return "Txt";
    case FileType::Unknown: return "Unknown";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. The switch
  // has no default, so compilers can warn about an unhandled enumerator.
  return "Unknown";
}

}  // namespace
}  // namespace xfile

fmt::format_context::iterator fmt::formatter<xfile::FileType>::format(xfile::FileType type,
                                                                      fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "{}", xfile::name_of(type));
}
