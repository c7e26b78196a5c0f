# The enumeration of an icon set, generated from its list of names.
#
#   lomira_icon_set(<target> NAMESPACE <ns> PREFIX <path prefix> WIDTH 8|16
#                   RULE published|derived NAMES <name>…)
#
# writes the names (published kebab-case names, in member order for the
# "published" rule) to a list at configure time; at build time
# cmake/tools/icon_set.cpp turns the list into <ns>/icon.h, the enumeration
# (one header, included only where an icon is named), and the source of its
# name tables, both added to <target>. See the tool for the two rules.

function(lomira_icon_set TARGET)
  cmake_parse_arguments(ARG "" "NAMESPACE;PREFIX;WIDTH;RULE" "NAMES" ${ARGN})
  if(NOT TARGET lomira-icon-set-tool)
    add_executable(lomira-icon-set-tool ${CMAKE_SOURCE_DIR}/cmake/tools/icon_set.cpp)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}-icon-set)
  list(JOIN ARG_NAMES "\n" names)
  lomira_write_if_changed(${out}/names.txt "${names}\n")
  add_custom_command(
    OUTPUT ${out}/include/${ARG_NAMESPACE}/icon.h ${out}/icon_names.cpp
    COMMAND lomira-icon-set-tool ${ARG_NAMESPACE} ${ARG_PREFIX} ${ARG_WIDTH} ${ARG_RULE} ${out}/names.txt ${out}
    DEPENDS lomira-icon-set-tool ${out}/names.txt
    COMMENT "Generating the icon enumeration ${ARG_NAMESPACE}::Icon"
    VERBATIM)
  target_sources(${TARGET} PRIVATE ${out}/include/${ARG_NAMESPACE}/icon.h ${out}/icon_names.cpp)
  target_include_directories(${TARGET} PUBLIC ${out}/include)
endfunction()
