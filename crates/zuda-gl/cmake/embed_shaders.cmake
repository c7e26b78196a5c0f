# Writes OUTPUT, a C++ source holding the GLSL files SOURCES (a list) as
# string views named by file name without extension:
#   cmake -DOUTPUT=… "-DSOURCES=a.glsl;b.glsl" -P embed_shaders.cmake
set(entries "")
foreach(source ${SOURCES})
  get_filename_component(name ${source} NAME_WE)
  file(READ ${source} text)
  string(FIND "${text}" ")glsl" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${source} holds the literal's closing delimiter \")glsl\"")
  endif()
  string(APPEND entries "    {\"${name}\", R\"glsl(${text})glsl\"},\n")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from crates/zuda-gl/shaders by cmake/embed_shaders.cmake.
#include \"shader_sources.h\"

namespace zuda_gl {
namespace {

constexpr ShaderSource kSources[] = {
${entries}};

}  // namespace

std::span<const ShaderSource> shader_sources() { return kSources; }

}  // namespace zuda_gl
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
