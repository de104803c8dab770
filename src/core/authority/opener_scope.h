// The opener's URL scope: which URL texts "opener|open_url" hands to the
// system. Entries {"url": wildcard} are matched against the URL text exactly
// as the page sent it (no parsing, case-sensitive); see wildcard_match.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/authority/scope.h"

namespace dw::authority {

struct ScopeVerdict {
  bool allowed = false;
  std::string error;  // the text the call fails with when not allowed
  explicit operator bool() const { return allowed; }
};

// Deny first, then allow. An entry admits a call only if its rule on programs
// holds: without "app" (or "app": false) only a call that names no program;
// "app": true any program; "app": "<name>" only that program. Refusal:
// "Not allowed to open url {}{}" (the URL, then "" or " with <program>");
// a malformed entry: "error deserializing scope: {}".
ScopeVerdict opener_url_allowed(const ResolvedScope& scope, std::string_view url_text,
                                std::optional<std::string_view> program = std::nullopt);

}  // namespace dw::authority
