// The resolved capability of the main window: which service commands the page
// may call, and the scopes that limit them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/authority/scope.h"
#include "core/authority/scope_table.h"
#include "core/authority/url_pattern.h"
#include "core/authority/wildcard.h"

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

struct CallerView {
  std::string_view window_label;
  std::string_view webview_label;
  bool local = true;
  std::string_view page_url;
};

class CommandAuthority {
 public:
  CommandAuthority();

  // Built once from the generated configuration: every command of the
  // capability granted to window "main" for the embedded page, the HTTP
  // commands twice (the second grant naming their command scope), the five
  // command scopes holding the HTTP URL scope, and the global scopes of "fs"
  // (empty) and "opener". Throws std::runtime_error when a pattern of the
  // configuration does not compile, which fails the context build.
  static CommandAuthority from_config();

  // Grants of a full command name ("<service>|<command>") that match the
  // caller, in stored order; nothing when none match (or a denied grant does).
  std::optional<std::vector<CommandGrant>> find_grants(std::string_view full_name, const CallerView& caller) const;

  // The command scopes the grants name (in grant order, each once) followed by
  // the service's global scope.
  ResolvedScope resolve_scope(std::string_view service, const std::vector<CommandGrant>& grants) const;

  const std::map<std::string, std::vector<CommandGrant>>& allowed_commands() const { return allowed_; }
  const std::map<std::string, std::vector<CommandGrant>>& denied_commands() const { return denied_; }
  const std::map<std::uint64_t, UrlScope>& command_scopes() const { return scopes_->command_scopes(); }
  const std::map<std::string, UrlScope>& global_scopes() const { return scopes_->global_scopes(); }
  bool app_commands_listed() const { return false; }
  const ScopeTable& scopes() const { return *scopes_; }

  // For tests and custom set-ups. A name already present gets the new list.
  // allow and deny compile the grants' patterns and throw
  // std::invalid_argument when one does not compile.
  void allow(std::string full_name, std::vector<CommandGrant> grants);
  void deny(std::string full_name, std::vector<CommandGrant> grants);
  void set_command_scope(std::uint64_t n, UrlScope s);
  void set_global_scope(std::string service, UrlScope s);

 private:
  // A grant with its patterns compiled once, when it is stored.
  struct CompiledGrant {
    CommandGrant grant;
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
    std::optional<UrlPattern> remote;
    bool matches(const CallerView& caller) const;
  };
  using CompiledMap = std::map<std::string, std::vector<CompiledGrant>, std::less<>>;

  static std::vector<CompiledGrant> compile(const std::vector<CommandGrant>& grants);

  std::map<std::string, std::vector<CommandGrant>> allowed_;
  std::map<std::string, std::vector<CommandGrant>> denied_;
  CompiledMap allowed_compiled_;
  CompiledMap denied_compiled_;
  // Read-only once set up; shared with the ResolvedScope values handed out,
  // which find their compiled patterns in it.
  std::shared_ptr<const ScopeTable> scopes_;
};

}  // namespace dw::authority
