# Files built into the program: the project's one embedding facility.
#
#   lomira_embed(<target> <function>
#                DIRECTORY <dir> [PREFIX <prefix>]
#                [PATTERNS <glob>…] [FILES <file>…] [DIGESTS])
#
# adds to <target> a table of files, sorted by path in byte order. An entry's
# path is <prefix>, "/" and the file's path relative to <dir> (without a
# prefix, the relative path alone); its bytes stay in the program image, read
# in place. The files are every file under <dir>, or those whose relative
# path matches one of PATTERNS ("*.ttf", "sub/*.svg"), or exactly FILES
# (relative paths; a file that a custom command of the same folder makes is
# fine, since the table is assembled after it).
#
# <function> is a qualified C++ name; the target's own sources reach the table
# through the header generated for it, named by the name's last part:
#
#   lomira_embed(syntax syntax::detail::theme_files DIRECTORY themes PATTERNS *.toml)
#
#   #include "embedded/theme_files.h"
#   for (const xstd::EmbeddedFile& file : syntax::detail::theme_files()) …
#
# xstd/embedded_file.h holds the entry type and the lookup by path.
#
# With DIGESTS the table also keeps each file's SHA-256 and its modification
# time, and <function> returns an xstd::EmbeddedAssetTable (lookups give an
# EmbeddedAsset with them) instead of the span of files. The digests are taken
# at configure time, so the files must exist then (no FILES made by a build
# step), and a changed file reconfigures.
#
# How: at configure time the list of files is sorted and written out as an
# assembler file that places each file's bytes with .incbin and the table of
# (path, bytes) records beside them, so no file is ever turned into C++ source.
# A file added to or removed from <dir> reconfigures (the folder is globbed
# with CONFIGURE_DEPENDS); a changed file reassembles the table.

enable_language(ASM)

function(lomira_embed TARGET FUNCTION)
  cmake_parse_arguments(ARG "DIGESTS" "DIRECTORY;PREFIX" "PATTERNS;FILES" ${ARGN})
  if(NOT ARG_DIRECTORY)
    message(FATAL_ERROR "lomira_embed(${TARGET} ${FUNCTION}): DIRECTORY is missing")
  endif()
  if(ARG_PATTERNS AND ARG_FILES)
    message(FATAL_ERROR "lomira_embed(${TARGET} ${FUNCTION}): give PATTERNS or FILES, not both")
  endif()
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    message(FATAL_ERROR "lomira_embed writes x86-64 assembly")
  endif()
  get_filename_component(dir "${ARG_DIRECTORY}" ABSOLUTE)

  if(ARG_FILES)
    set(files ${ARG_FILES})
  else()
    set(globs "")
    if(ARG_PATTERNS)
      foreach(pattern ${ARG_PATTERNS})
        list(APPEND globs "${dir}/${pattern}")
      endforeach()
    else()
      set(globs "${dir}/*")
    endif()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${dir}" ${globs})
  endif()
  list(REMOVE_DUPLICATES files)
  if(NOT files)
    message(FATAL_ERROR "lomira_embed(${TARGET} ${FUNCTION}): no files in ${dir}")
  endif()

  # Every path shares the prefix, so sorting the relative names sorts the
  # table (CMake compares strings bytewise).
  list(SORT files COMPARE STRING)
  list(LENGTH files count)

  string(REGEX REPLACE "^.*::" "" name "${FUNCTION}")
  string(REGEX MATCH "^(.*)::" namespace "${FUNCTION}")
  string(REGEX REPLACE "::$" "" namespace "${namespace}")
  string(REPLACE "::" "_" symbol "lomira_embedded_${FUNCTION}")
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "lomira_embed(${TARGET} ${FUNCTION}): not a C++ name")
  endif()

  # Each file's bytes, then the paths, then the records that point at both:
  # xstd::EmbeddedFile's four fields (path, path size, bytes, byte count).
  # Each text grows in chunks of a hundred files: appending to a long CMake
  # string copies it, which for thousands of files took most of a minute.
  set(data "")
  set(paths "")
  set(records "")
  set(stamps "")
  set(chunk_data "")
  set(chunk_paths "")
  set(chunk_records "")
  set(chunk_stamps "")
  set(ix 0)
  set(depends "")
  foreach(file ${files})
    if(ARG_PREFIX)
      set(path "${ARG_PREFIX}/${file}")
    else()
      set(path "${file}")
    endif()
    set(source "${dir}/${file}")
    list(APPEND depends "${source}")
    foreach(text "${path}" "${source}")
      string(FIND "${text}" "\"" quote)
      string(FIND "${text}" "\\" backslash)
      string(FIND "${text}" "\n" newline)
      if(NOT quote EQUAL -1 OR NOT backslash EQUAL -1 OR NOT newline EQUAL -1)
        message(FATAL_ERROR "lomira_embed(${TARGET} ${FUNCTION}): a quote, backslash or line break in \"${text}\"")
      endif()
    endforeach()
    string(LENGTH "${path}" path_size)
    string(APPEND chunk_data "\t.balign 16\n.Lbytes_${ix}:\n\t.incbin \"${source}\"\n.Lbytes_${ix}_end:\n")
    string(APPEND chunk_paths ".Lpath_${ix}:\n\t.ascii \"${path}\"\n")
    string(APPEND chunk_records "\t.quad .Lpath_${ix}, ${path_size}, .Lbytes_${ix}, .Lbytes_${ix}_end - .Lbytes_${ix}\n")
    if(ARG_DIGESTS)
      if(NOT EXISTS "${source}")
        message(FATAL_ERROR "lomira_embed(${TARGET} ${FUNCTION}): DIGESTS needs ${source} at configure time")
      endif()
      # xstd::EmbeddedFileStamp: the digest's 32 bytes, then the two times.
      file(SHA256 "${source}" digest)
      file(TIMESTAMP "${source}" modified "%s" UTC)
      string(REGEX REPLACE "(..)" "0x\\1," digest_bytes "${digest}")
      string(REGEX REPLACE ",$" "" digest_bytes "${digest_bytes}")
      string(APPEND chunk_stamps "\t.byte ${digest_bytes}\n\t.quad ${modified}, ${modified}\n")
    endif()
    math(EXPR ix "${ix} + 1")
    math(EXPR in_chunk "${ix} % 100")
    if(in_chunk EQUAL 0 OR ix EQUAL count)
      foreach(text data paths records stamps)
        string(APPEND ${text} "${chunk_${text}}")
        set(chunk_${text} "")
      endforeach()
    endif()
  endforeach()
  math(EXPR table_size "${count} * 32")
  set(stamp_table "")
  if(ARG_DIGESTS)
    math(EXPR stamp_table_size "${count} * 48")
    set(stamp_table "
\t.globl ${symbol}_stamps
\t.hidden ${symbol}_stamps
\t.type ${symbol}_stamps, @object
\t.size ${symbol}_stamps, ${stamp_table_size}
\t.balign 8
${symbol}_stamps:
${stamps}")
    # A changed file must be hashed again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${depends})
  endif()

  file(RELATIVE_PATH shown_dir "${CMAKE_SOURCE_DIR}" "${dir}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}-embedded")
  set(assembly "${out}/${symbol}.s")
  set(header "${out}/embedded/${name}.h")
  lomira_write_if_changed("${assembly}" "\
# Generated by cmake/Embed.cmake: the table of ${FUNCTION}, ${count} files of ${shown_dir}.
\t.section .rodata.${symbol},\"a\",@progbits
${data}${paths}
\t.section .data.rel.ro.${symbol},\"aw\",@progbits
\t.balign 8
\t.globl ${symbol}
\t.hidden ${symbol}
\t.type ${symbol}, @object
\t.size ${symbol}, ${table_size}
${symbol}:
${records}${stamp_table}
\t.section .note.GNU-stack,\"\",@progbits
")

  if(namespace)
    set(open "namespace ${namespace} {\n\n")
    set(close "\n}  // namespace ${namespace}\n")
  else()
    set(open "")
    set(close "")
  endif()
  if(ARG_DIGESTS)
    set(declarations "extern \"C\" const xstd::EmbeddedFile ${symbol}[${count}];
extern \"C\" const xstd::EmbeddedFileStamp ${symbol}_stamps[${count}];
")
    set(accessor "inline xstd::EmbeddedAssetTable ${name}() { return {${symbol}, ${symbol}_stamps}; }")
  else()
    set(declarations "extern \"C\" const xstd::EmbeddedFile ${symbol}[${count}];
")
    set(accessor "inline std::span<const xstd::EmbeddedFile> ${name}() { return ${symbol}; }")
  endif()
  lomira_write_if_changed("${header}" "\
#pragma once

// Generated by cmake/Embed.cmake: ${count} files of ${shown_dir}, sorted by path.

#include <span>

#include \"xstd/embedded_file.h\"

${declarations}
${open}${accessor}
${close}")

  target_sources(${TARGET} PRIVATE "${assembly}")
  set_source_files_properties("${assembly}" TARGET_DIRECTORY ${TARGET} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_include_directories(${TARGET} PRIVATE "${out}")
  if(NOT "${TARGET}" STREQUAL "xstd")
    target_link_libraries(${TARGET} PRIVATE xstd)
  endif()
endfunction()

# Writes CONTENT to FILE unless it already holds exactly that, so an unchanged
# table rebuilds nothing.
function(lomira_write_if_changed FILE CONTENT)
  if(EXISTS "${FILE}")
    file(READ "${FILE}" old)
    if(old STREQUAL CONTENT)
      return()
    endif()
  endif()
  file(WRITE "${FILE}" "${CONTENT}")
endfunction()
