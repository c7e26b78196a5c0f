# Libraries opened when first needed (xstd/lazy_library.h) instead of linked:
# a linked library costs every start its loading and relocation, with all it
# depends on, whether the process uses it or not.
#
# lomira_soname(<target> <definition> <library>) defines <definition> in the
# target's sources as the file name the dynamic loader opens for the system's
# lib<library> (its SONAME), to give xstd::LazyLibrary::open. Only the
# library's headers are used at build time. The library's file is listed in
# the global property LOMIRA_LAZY_LIBRARIES (the Debian package depends on
# the packages that hold them).
function(lomira_soname TARGET DEFINITION LIBRARY)
  find_library(lomira_library_${DEFINITION} NAMES ${LIBRARY} REQUIRED)
  execute_process(COMMAND objdump -p ${lomira_library_${DEFINITION}} OUTPUT_VARIABLE dump)
  if(NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "no SONAME in ${lomira_library_${DEFINITION}} (objdump -p)")
  endif()
  target_compile_definitions(${TARGET} PRIVATE ${DEFINITION}="${CMAKE_MATCH_1}")
  get_filename_component(library_dir ${lomira_library_${DEFINITION}} DIRECTORY)
  set_property(GLOBAL APPEND PROPERTY LOMIRA_LAZY_LIBRARIES ${library_dir}/${CMAKE_MATCH_1})
endfunction()

# lomira_lazy_module(<target> <module> <definition> OPENED_BY <source>
#                    SOURCES … LIBRARIES …)
# builds <module>.so, a shared module of our own linking LIBRARIES, for a
# library with a C++ interface (which dlsym serves badly): the module offers
# the one C function its user calls, and exports nothing else. <definition>
# becomes the module's file name in <source>, the one source of the target
# that opens it with xstd::LazyLibrary::open. The target depends on the
# module, so whatever links the target finds it built.
#
# The loader finds a module by the run path of the executable: in the build
# tree the one folder all modules are built into (every executable's build
# run path), in an installation the executable's own folder ($ORIGIN), where
# the modules are installed beside it (LOMIRA_LAZY_MODULES lists them). A
# path of the build tree would tie an installed copy to the machine that
# built it. Under a sanitizer the loader is asked by the sanitizer's own
# dlopen, whose run path is not the executable's: the sanitizers' test
# presets name the folder in LD_LIBRARY_PATH instead.
set(LOMIRA_LAZY_MODULE_DIR ${CMAKE_BINARY_DIR}/lazy-modules)
list(APPEND CMAKE_BUILD_RPATH ${LOMIRA_LAZY_MODULE_DIR})
function(lomira_lazy_module TARGET MODULE DEFINITION)
  cmake_parse_arguments(ARG "" "OPENED_BY" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_OPENED_BY)
    message(FATAL_ERROR "lomira_lazy_module(${MODULE}): name the source that opens it (OPENED_BY)")
  endif()
  add_library(${MODULE} MODULE ${ARG_SOURCES})
  target_link_libraries(${MODULE} PRIVATE ${ARG_LIBRARIES})
  set_target_properties(${MODULE} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                             LIBRARY_OUTPUT_DIRECTORY ${LOMIRA_LAZY_MODULE_DIR} SKIP_BUILD_RPATH ON)
  add_dependencies(${TARGET} ${MODULE})
  set_property(SOURCE ${ARG_OPENED_BY} APPEND PROPERTY COMPILE_DEFINITIONS "${DEFINITION}=\"$<TARGET_FILE_NAME:${MODULE}>\"")
  set_property(SOURCE ${ARG_OPENED_BY} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  set_property(GLOBAL APPEND PROPERTY LOMIRA_LAZY_MODULES ${MODULE})
endfunction()
