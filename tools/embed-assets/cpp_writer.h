// Writes the embedded table as one C++ source that defines
// dw::assets::embedded_assets().
#pragma once

#include <string>
#include <vector>

#include "page_files.h"
#include "perfect_hash.h"
#include "script_digest.h"

namespace dw::embed {

// The stored bytes become string literals of octal escapes in short rows,
// which compilers read far faster than brace lists of numbers.
std::string write_table_source(const std::vector<PageFile>& files, const std::vector<ScriptDigest>& digests,
                               const IndexTables& index);

// The bytes as the body of a C++ string literal (without the quotes).
std::string escape_literal(std::string_view bytes);

}  // namespace dw::embed
