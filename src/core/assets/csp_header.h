// The Content-Security-Policy header of a served document: the stored policy
// with the document's digests added.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/assets/asset_table.h"

namespace dw::assets {

// Directives of `stored` are separated by ";" (a later one of a name replaces
// an earlier one). Script digests join "script-src", style digests
// "style-src": the directive is created when absent and gets "'self'" when it
// lacks it, then the digests in their order. A kind without digests leaves its
// directive as stored. Directives are written in stored order, new ones last.
std::string build_policy_header(std::string_view stored, std::span<const CspDigest> digests);

}  // namespace dw::assets
