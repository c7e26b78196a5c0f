# Writes OUTPUT, a C++ source defining `std::span<const std::uint8_t> NAME()`
# in namespace NAMESPACE over the bytes of INPUT:
#   cmake -DINPUT=… -DOUTPUT=… -DNAMESPACE=… -DNAME=… -P embed_file.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(RELATIVE_PATH source ${ROOT} ${INPUT})
file(WRITE ${OUTPUT}.new "// Generated from ${source} by cmake/embed_file.cmake.
#include <cstdint>
#include <span>

namespace ${NAMESPACE} {
namespace {

alignas(16) constexpr std::uint8_t kBytes[] = {
${bytes}
};

}  // namespace

std::span<const std::uint8_t> ${NAME}() { return kBytes; }

}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
