// The bytes of the language-table text files, compiled into the program by a
// source generated at build time (embed_tables.cmake).
#pragma once

#include <cstddef>

namespace vx::lang::detail {

struct EmbeddedTable {
    const char* name;            // file name without ".txt": "en", "de", ...
    const unsigned char* data;   // UTF-8 text (a NUL follows, not counted)
    std::size_t size;
};

extern const EmbeddedTable kEmbeddedTables[];
extern const int kEmbeddedTableCount;

}  // namespace vx::lang::detail
