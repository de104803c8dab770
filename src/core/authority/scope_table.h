// The command and global scopes of the authority, with the URL patterns of each
// scope compiled on the first call that needs them and kept for the run.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/authority/scope.h"
#include "core/authority/url_pattern.h"

namespace dw::authority {

// The URL patterns of one scope, or why its entries do not parse.
struct CompiledUrlScope {
  std::vector<UrlPattern> allow;
  std::vector<UrlPattern> deny;
  std::string error;  // "error deserializing scope: ..." when an entry is bad
  bool ok() const { return error.empty(); }
};

// Compiles entries ({"url": pattern}) without caching; entries without "url"
// (path entries of other services) are skipped.
CompiledUrlScope compile_url_scope(const std::vector<nlohmann::json>& allow, const std::vector<nlohmann::json>& deny);

class ScopeTable {
 public:
  ScopeTable() = default;
  ScopeTable(std::map<std::uint64_t, UrlScope> command_scopes, std::map<std::string, UrlScope> global_scopes)
      : command_(std::move(command_scopes)), global_(std::move(global_scopes)) {}
  ScopeTable(const ScopeTable&) = delete;
  ScopeTable& operator=(const ScopeTable&) = delete;

  const std::map<std::uint64_t, UrlScope>& command_scopes() const { return command_; }
  const std::map<std::string, UrlScope>& global_scopes() const { return global_; }

  // The scope a key names; nullptr when there is none.
  const UrlScope* find(const ScopeKey& key) const;

  // The URL patterns of the named scope, compiled once (under the table's
  // lock) and unchanged afterwards, so the reference stays valid for the
  // table's life. An unknown key gives an empty scope.
  const CompiledUrlScope& patterns_for(const ScopeKey& key) const;

 private:
  std::map<std::uint64_t, UrlScope> command_;
  std::map<std::string, UrlScope> global_;
  mutable std::mutex mu_;
  mutable std::map<ScopeKey, CompiledUrlScope> compiled_;
};

}  // namespace dw::authority
