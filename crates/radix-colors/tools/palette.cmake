# Writes the palette as text, for color_scales() to parse: cmake
# -DMODULE=<the palette package's index.mjs> -DOUTPUT=<palette_texts.cpp> -P
# palette.cmake. Runs at build time; the output stays in the build tree.
#
# The module is read as text, never run. For each colour it declares four
# objects of twelve sRGB hex entries ("gray" light, "grayDark" dark, "grayA"
# and "grayDarkA" the alpha scales, entries "gray1"…"gray12" or
# "grayA1"…"grayA12"); the objects of P3 colours beside them are not read.
# Every text comes out as "#rrggbbaa": solid entries and the few opaque alpha
# entries written "#rrggbb" get the alpha "ff". The black and white overlays
# are written here: black and white at twelve rising opacities.

set(colors Gray Mauve Slate Sage Olive Sand Gold Bronze Brown Yellow Amber Orange Tomato Red Ruby Crimson Pink
           Plum Purple Violet Iris Indigo Blue Cyan Teal Jade Green Grass Lime Mint Sky)
set(overlay_alphas 0d 1a 26 33 4d 66 80 99 b3 cc e6 f2)

file(READ "${MODULE}" module)

# Sets `out` to the twelve texts of the object `object`, whose entries are
# named `prefix`1 to `prefix`12, as a C++ initializer.
function(scale_texts object prefix out)
  string(FIND "${module}" "const ${object} = {" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${MODULE}: the palette object ${object} is missing")
  endif()
  string(SUBSTRING "${module}" ${start} -1 rest)
  string(FIND "${rest}" "};" end)
  string(SUBSTRING "${rest}" 0 ${end} body)
  string(REGEX MATCHALL "[A-Za-z0-9]+: \"[^\"]*\"" entries "${body}")
  list(LENGTH entries count)
  if(NOT count EQUAL 12)
    message(FATAL_ERROR "${MODULE}: ${object} has ${count} entries, not 12")
  endif()
  set(texts "")
  set(step 0)
  foreach(entry ${entries})
    math(EXPR step "${step} + 1")
    if(NOT entry MATCHES "^([A-Za-z0-9]+): \"([^\"]*)\"$" OR NOT CMAKE_MATCH_1 STREQUAL "${prefix}${step}")
      message(FATAL_ERROR "${MODULE}: entry ${step} of ${object} is ${entry}, expected ${prefix}${step}")
    endif()
    string(TOLOWER "${CMAKE_MATCH_2}" text)
    if(text MATCHES "^#[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
      string(APPEND text "ff")
    elseif(NOT text MATCHES "^#[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
      message(FATAL_ERROR "${MODULE}: ${prefix}${step} of ${object} is \"${CMAKE_MATCH_2}\", not #rrggbb or #rrggbbaa")
    endif()
    list(APPEND texts "\"${text}\"")
  endforeach()
  list(JOIN texts ", " joined)
  set(${out} "{${joined}}" PARENT_SCOPE)
endfunction()

function(overlay_texts rgb out)
  set(texts "")
  foreach(alpha ${overlay_alphas})
    list(APPEND texts "\"#${rgb}${alpha}\"")
  endforeach()
  list(JOIN texts ", " joined)
  set(${out} "{${joined}}" PARENT_SCOPE)
endfunction()

set(sets "")
foreach(color ${colors})
  string(TOLOWER "${color}" key)
  scale_texts(${key} ${key} light)
  scale_texts(${key}Dark ${key} dark)
  scale_texts(${key}A ${key}A light_alpha)
  scale_texts(${key}DarkA ${key}A dark_alpha)
  string(APPEND sets "        {\"${color}\",\n         ${light},\n         ${dark},\n"
                     "         ${light_alpha},\n         ${dark_alpha}},\n")
endforeach()
overlay_texts(000000 black_alpha)
overlay_texts(ffffff white_alpha)

file(WRITE "${OUTPUT}.new"
"// Generated at build time by crates/radix-colors/tools/palette.cmake from the
// fetched palette package; not to be edited or committed.

#include \"palette_texts.h\"

namespace radix_colors::detail {

const PaletteTexts palette_texts = {
    {{
${sets}    }},
    ${black_alpha},
    ${white_alpha},
};

}  // namespace radix_colors::detail
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
