// The resolved capability of the main window: which service commands the page
// may call, and the scopes that limit them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dw::authority {

// Where the calling page comes from: the app scheme (local) or elsewhere.
struct CommandOrigin {
  bool local = true;
  std::string remote_pattern;  // for a remote grant: URL pattern of admitted pages
};

struct CommandGrant {
  CommandOrigin origin;
  std::vector<std::string> window_patterns;   // wildcard patterns on the window label
  std::vector<std::string> webview_patterns;  // wildcard patterns on the web view label
  std::optional<std::uint64_t> scope_ref;
};

// One scope: allowed and denied entries, each a JSON object {"url": pattern}.
struct UrlScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// The scopes that apply to one call: the command scope (union of the grants'
// scope_refs, in grant order) followed by the service's global scope.
struct ResolvedScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct CallerView {
  std::string_view window_label;
  std::string_view webview_label;
  bool local = true;
  std::string_view page_url;
};

class CommandAuthority {
 public:
  // Built once from the generated configuration.
  static CommandAuthority from_config();

  // Grants of a full command name ("<service>|<command>") that match the
  // caller, in stored order; nothing when none match.
  std::optional<std::vector<CommandGrant>> find_grants(std::string_view full_name, const CallerView& caller) const;

  ResolvedScope resolve_scope(std::string_view service, const std::vector<CommandGrant>& grants) const;

  const std::map<std::string, std::vector<CommandGrant>>& allowed_commands() const { return allowed_; }
  const std::map<std::string, std::vector<CommandGrant>>& denied_commands() const { return denied_; }
  const std::map<std::uint64_t, UrlScope>& command_scopes() const { return command_scopes_; }
  const std::map<std::string, UrlScope>& global_scopes() const { return global_scopes_; }
  bool app_commands_listed() const { return false; }

  // For tests and custom set-ups.
  void allow(std::string full_name, std::vector<CommandGrant> grants) { allowed_[std::move(full_name)] = std::move(grants); }
  void set_command_scope(std::uint64_t n, UrlScope s) { command_scopes_[n] = std::move(s); }
  void set_global_scope(std::string service, UrlScope s) { global_scopes_[std::move(service)] = std::move(s); }

 private:
  std::map<std::string, std::vector<CommandGrant>> allowed_;
  std::map<std::string, std::vector<CommandGrant>> denied_;
  std::map<std::uint64_t, UrlScope> command_scopes_;
  std::map<std::string, UrlScope> global_scopes_;
};

}  // namespace dw::authority
