# The tree-sitter runtime and the 21 grammars, built from the sources that
# scripts/setup fetches into third_party/tree-sitter (scripts/third-party.lock).
#
#   tree-sitter           the C runtime (its amalgamated lib.c)
#   tree-sitter-grammars  every grammar's generated parser.c and hand-written
#                         scanner.c; each grammar exports tree_sitter_<name>()
#
# The grammars are megabytes of generated tables: -O1 without debug
# information keeps them a small part of a clean build, and parsing a code
# block is not where the time goes. Their warnings are not ours to fix.

set(tree_sitter_root ${LOMIRA_TREE_SITTER_DIR})

add_library(tree-sitter STATIC ${tree_sitter_root}/runtime/lib/src/lib.c)
target_include_directories(tree-sitter
  PUBLIC ${tree_sitter_root}/runtime/lib/include
  PRIVATE ${tree_sitter_root}/runtime/lib/src)
set_target_properties(tree-sitter PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
# Without them glibc hides le16toh and fdopen under strict C11, and an
# undeclared fdopen returns an int that truncates the FILE pointer.
target_compile_definitions(tree-sitter PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
target_compile_options(tree-sitter PRIVATE -w)

# Grammar name, then the folder holding its src/ (relative to the root).
set(tree_sitter_grammars
  bash bash  c c  cpp cpp  css css  elixir elixir  go go  html html  java java
  javascript javascript  json json  lua lua  markdown markdown  php php/php_only
  python python  ruby ruby  rust rust  scala scala  sql sql
  typescript typescript/typescript  yaml yaml  zig zig)

set(grammar_sources "")
while(tree_sitter_grammars)
  list(POP_FRONT tree_sitter_grammars grammar folder)
  set(src ${tree_sitter_root}/${folder}/src)
  list(APPEND grammar_sources ${src}/parser.c)
  set_source_files_properties(${src}/parser.c PROPERTIES INCLUDE_DIRECTORIES ${src})
  if(EXISTS ${src}/scanner.c)
    list(APPEND grammar_sources ${src}/scanner.c)
    set_source_files_properties(${src}/scanner.c PROPERTIES INCLUDE_DIRECTORIES ${src})
  endif()
endwhile()

# A few scanners define tables under generic global names; each gets its
# grammar's prefix so that nothing else in the program can meet them.
set_source_files_properties(${tree_sitter_root}/elixir/src/scanner.c PROPERTIES COMPILE_DEFINITIONS
  "quoted_content_infos=tree_sitter_elixir_quoted_content_infos;quoted_content_infos_length=tree_sitter_elixir_quoted_content_infos_length;token_terminators=tree_sitter_elixir_token_terminators;token_terminators_length=tree_sitter_elixir_token_terminators_length")
set_source_files_properties(${tree_sitter_root}/ruby/src/scanner.c PROPERTIES COMPILE_DEFINITIONS
  "NON_IDENTIFIER_CHARS=tree_sitter_ruby_non_identifier_chars")
set_source_files_properties(${tree_sitter_root}/scala/src/scanner.c PROPERTIES COMPILE_DEFINITIONS
  "token_name=tree_sitter_scala_token_name")

add_library(tree-sitter-grammars STATIC ${grammar_sources})
set_target_properties(tree-sitter-grammars PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
target_compile_options(tree-sitter-grammars PRIVATE -O1 -g0 -w)
target_link_libraries(tree-sitter-grammars PUBLIC tree-sitter)

# The highlight queries, "<grammar>/queries/highlights.scm" each.
lomira_embed(syntax syntax::detail::query_files DIRECTORY ${tree_sitter_root}
  FILES bash/queries/highlights.scm c/queries/highlights.scm cpp/queries/highlights.scm
        css/queries/highlights.scm elixir/queries/highlights.scm go/queries/highlights.scm
        html/queries/highlights.scm java/queries/highlights.scm
        javascript/queries/highlights.scm json/queries/highlights.scm
        lua/queries/highlights.scm markdown/queries/highlights.scm
        php/queries/highlights.scm python/queries/highlights.scm
        ruby/queries/highlights.scm rust/queries/highlights.scm
        scala/queries/highlights.scm sql/queries/highlights.scm
        typescript/queries/highlights.scm yaml/queries/highlights.scm
        zig/queries/highlights.scm)
