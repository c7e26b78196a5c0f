# radix_icon_files(<icons.json> <dir> <names variable>)
#
# Writes every icon of the set's JSON file (hidden ones included) to
# <dir>/<name>.svg as a complete 15 by 15 SVG around the icon's body, leaves
# files that would not change alone, removes files of icons that are gone,
# and sets <names variable> to the names in the byte order of their file
# names. Runs at configure time: the table is built from these files.
function(radix_icon_files JSON DIR NAMES_VARIABLE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${JSON})
  file(READ ${JSON} document)
  string(JSON icons GET "${document}" icons)
  string(JSON count LENGTH "${icons}")
  if(count EQUAL 0)
    message(FATAL_ERROR "radix-icons: ${JSON} holds no icons")
  endif()
  math(EXPR last "${count} - 1")
  set(files "")
  foreach(ix RANGE ${last})
    string(JSON name MEMBER "${icons}" ${ix})
    if(NOT name MATCHES "^[a-z0-9-]+$")
      message(FATAL_ERROR "radix-icons: \"${name}\" is not a kebab-case name")
    endif()
    string(JSON body GET "${icons}" ${name} body)
    lomira_write_if_changed(${DIR}/${name}.svg
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"15\" height=\"15\" viewBox=\"0 0 15 15\" fill=\"none\">${body}</svg>")
    list(APPEND files ${name}.svg)
  endforeach()
  file(GLOB present RELATIVE ${DIR} ${DIR}/*.svg)
  foreach(file ${present})
    if(NOT file IN_LIST files)
      file(REMOVE ${DIR}/${file})
    endif()
  endforeach()
  list(SORT files COMPARE STRING)
  list(TRANSFORM files REPLACE "\\.svg$" "")
  set(${NAMES_VARIABLE} ${files} PARENT_SCOPE)
endfunction()
