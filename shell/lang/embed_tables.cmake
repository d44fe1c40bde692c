# Turns the language-table text files into a C++ source holding their bytes,
# so the tables are part of the program and need no files at run time.
#
#   cmake -DOUTPUT=<file.cpp> -DTABLE_DIR=<dir> -DTABLES=en,de,... -P embed_tables.cmake
#
# Each table <name> is read from <TABLE_DIR>/<name>.txt.
string(REPLACE "," ";" table_names "${TABLES}")

set(body "// Generated at build time from shell/lang/tables/*.txt. Do not edit.\n")
string(APPEND body "#include \"shell/lang/embedded_tables.h\"\n\nnamespace vx::lang::detail {\nnamespace {\n")
set(entries "")
set(index 0)
foreach(name IN LISTS table_names)
  file(READ "${TABLE_DIR}/${name}.txt" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Lines of 16 bytes keep the generated source readable.
  string(REGEX REPLACE "(................................)" "\\1\n    " bytes "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(APPEND body "const unsigned char kTable${index}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", kTable${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst EmbeddedTable kEmbeddedTables[] = {\n${entries}};\n")
string(APPEND body "const int kEmbeddedTableCount = ${index};\n\n}  // namespace vx::lang::detail\n")

# Only rewrite when the content changed, so dependants do not rebuild needlessly.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL body)
  file(WRITE "${OUTPUT}" "${body}")
endif()
