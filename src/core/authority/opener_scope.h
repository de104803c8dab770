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
//
// Past the scope, two kinds of URL are refused with the same text whatever the
// entries say, since the program that opens them would do more than the user
// sees: a mailto: URL with a parameter other than subject, body, cc and bcc
// (a mail program attaches the file an "attach=" names), and a URL whose
// host part carries user info ("http://board.example@elsewhere.example/"
// goes to elsewhere.example).
ScopeVerdict opener_url_allowed(const ResolvedScope& scope, std::string_view url_text,
                                std::optional<std::string_view> program = std::nullopt);

// Whether the URL text is free of the two kinds above.
bool opener_url_is_plain(std::string_view url_text);

}  // namespace dw::authority
