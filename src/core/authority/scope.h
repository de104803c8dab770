// Scopes: what an allowed command may reach. Entries are JSON objects, for
// URLs {"url": pattern}; the service that reads a scope decides how its
// patterns match (URL patterns for the HTTP service, text wildcards for the
// opener).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dw::authority {

class ScopeTable;

// One scope: allowed and denied entries, each a JSON object {"url": pattern}.
struct UrlScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Names one scope of the authority: a command scope by its number, or the
// global scope of a service by the service's name.
struct ScopeKey {
  enum class Kind { Command, Global };
  Kind kind = Kind::Command;
  std::uint64_t number = 0;
  std::string service;

  static ScopeKey command(std::uint64_t n) { return {Kind::Command, n, {}}; }
  static ScopeKey global(std::string s) { return {Kind::Global, 0, std::move(s)}; }
  friend bool operator<(const ScopeKey& a, const ScopeKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.number != b.number) return a.number < b.number;
    return a.service < b.service;
  }
  friend bool operator==(const ScopeKey&, const ScopeKey&) = default;
};

// The scopes that apply to one call: the command scope (union of the grants'
// scope_refs, in grant order) followed by the service's global scope.
struct ResolvedScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
  // The scopes the entries above came from, in order, and the table that
  // keeps their compiled patterns for the run. Empty for a scope made by hand:
  // its entries are then compiled on each check.
  std::vector<ScopeKey> parts;
  std::shared_ptr<const ScopeTable> table;
};

}  // namespace dw::authority
