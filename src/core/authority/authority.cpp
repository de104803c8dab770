/*
 * Answers whether a caller may run a command, and which URL scopes then limit it. Allowed and
 * denied grants are each kept twice, as given and with compiled patterns, and matching uses the
 * compiled form. A call first goes through find_grants, whose result is passed to resolve_scope to
 * collect the scopes. The scope table is immutable and shared; a change swaps in a new one.
 */
#include "core/authority/authority.h"

#include <stdexcept>

#include "dw_config.gen.h"

namespace dw::authority {

// An empty table instead of a null pointer lets the accessors dereference scopes_ before a scope
// has been set.
CommandAuthority::CommandAuthority() : scopes_(std::make_shared<const ScopeTable>()) {}

// The origin has to fit first. After that one matching label is enough, from either the web view
// or the window list, so a grant with both lists empty matches no caller.
bool CommandAuthority::CompiledGrant::matches(const CallerView& caller) const {
  if (grant.origin.local) {
    if (!caller.local) return false;
  } else {
    if (caller.local || !remote) return false;
    // A page URL that does not parse matches no remote grant.
    auto page = Url::parse(caller.page_url);
    if (!page || !remote->matches(*page.url)) return false;
  }
  for (const auto& p : webviews)
    if (p.matches(caller.webview_label)) return true;
  for (const auto& p : windows)
    if (p.matches(caller.window_label)) return true;
  return false;
}

// Throws at the first pattern that does not compile, so the caller gets a complete list or none.
std::vector<CommandAuthority::CompiledGrant> CommandAuthority::compile(const std::vector<CommandGrant>& grants) {
  std::vector<CompiledGrant> out;
  out.reserve(grants.size());
  for (const auto& g : grants) {
    CompiledGrant c;
    c.grant = g;
    std::string error;
    for (const auto& w : g.window_patterns) {
      auto p = LabelPattern::compile(w, &error);
      if (!p) throw std::invalid_argument("window pattern: " + error);
      c.windows.push_back(std::move(*p));
    }
    for (const auto& w : g.webview_patterns) {
      auto p = LabelPattern::compile(w, &error);
      if (!p) throw std::invalid_argument("web view pattern: " + error);
      c.webviews.push_back(std::move(*p));
    }
    if (!g.origin.local) {
      auto p = UrlPattern::parse(g.origin.remote_pattern);
      if (!p) throw std::invalid_argument("remote origin pattern: " + p.error);
      c.remote = std::move(*p.pattern);
    }
    out.push_back(std::move(c));
  }
  return out;
}

void CommandAuthority::allow(std::string full_name, std::vector<CommandGrant> grants) {
  // The right side of the assignment runs first, so when compile throws neither map has changed.
  // The name is moved only in the second statement because both maps need it as a key.
  allowed_compiled_[full_name] = compile(grants);
  allowed_[std::move(full_name)] = std::move(grants);
}

void CommandAuthority::deny(std::string full_name, std::vector<CommandGrant> grants) {
  denied_compiled_[full_name] = compile(grants);
  denied_[std::move(full_name)] = std::move(grants);
}

// Scopes change only while the authority is set up; each change starts a new
// table, so ResolvedScope values handed out earlier keep the scopes they saw.
void CommandAuthority::set_command_scope(std::uint64_t n, UrlScope s) {
  // This is a copy: the current table is const and may be held by ResolvedScope values. The other
  // half is carried over below, so setting one scope keeps all the rest.
  auto command = scopes_->command_scopes();
  command[n] = std::move(s);
  scopes_ = std::make_shared<const ScopeTable>(std::move(command), scopes_->global_scopes());
}

void CommandAuthority::set_global_scope(std::string service, UrlScope s) {
  auto global = scopes_->global_scopes();
  global[std::move(service)] = std::move(s);
  scopes_ = std::make_shared<const ScopeTable>(scopes_->command_scopes(), std::move(global));
}

std::optional<std::vector<CommandGrant>> CommandAuthority::find_grants(std::string_view full_name,
                                                                        const CallerView& caller) const {
  // Denials are checked first, and a single matching one blocks the command whatever is allowed. A
  // denial that does not match this caller has no effect.
  if (auto d = denied_compiled_.find(full_name); d != denied_compiled_.end()) {
    for (const auto& g : d->second)
      if (g.matches(caller)) return std::nullopt;
  }
  auto it = allowed_compiled_.find(full_name);
  if (it == allowed_compiled_.end()) return std::nullopt;
  std::vector<CommandGrant> kept;
  for (const auto& g : it->second)
    if (g.matches(caller)) kept.push_back(g.grant);
  // An empty result is turned into nullopt, so a list that is returned holds at least one grant.
  if (kept.empty()) return std::nullopt;
  return kept;
}

ResolvedScope CommandAuthority::resolve_scope(std::string_view service, const std::vector<CommandGrant>& grants) const {
  ResolvedScope r;
  // Sharing the table keeps it alive for as long as the result exists, even if a setter replaces
  // scopes_ meanwhile.
  r.table = scopes_;
  // Appends one scope's entries and records its key. A key already in `parts` is skipped, so two
  // grants with scope_ref 7 add its entries once; a key the table lacks adds nothing and is not
  // recorded.
  auto add = [&](ScopeKey key) {
    for (const auto& k : r.parts)
      if (k == key) return;
    const UrlScope* s = scopes_->find(key);
    if (!s) return;
    r.allow.insert(r.allow.end(), s->allow.begin(), s->allow.end());
    r.deny.insert(r.deny.end(), s->deny.begin(), s->deny.end());
    r.parts.push_back(std::move(key));
  };
  for (const auto& g : grants)
    if (g.scope_ref) add(ScopeKey::command(*g.scope_ref));
  add(ScopeKey::global(std::string(service)));
  return r;
}

CommandAuthority CommandAuthority::from_config() {
  namespace cfg = dw::config;
  CommandAuthority a;

  UrlScope http;
  // Each pattern becomes a JSON object with a single "url" member, the same form used for the
  // opener entries below.
  for (auto origin_pattern : cfg::kHttpScope) http.allow.push_back(nlohmann::json::object({{"url", std::string(origin_pattern)}}));

  std::vector<std::string> windows(cfg::kCapabilityWindows.begin(), cfg::kCapabilityWindows.end());
  std::map<std::uint64_t, UrlScope> command_scopes;
  try {
    for (const auto& e : cfg::kCapability) {
      CommandGrant plain;
      plain.origin.local = true;
      plain.window_patterns = windows;
      std::vector<CommandGrant> grants{plain};
      // A scope_ref of 0 means no command scope. Otherwise the command gets two grants that match
      // the same callers, and only the second leads resolve_scope to a command scope.
      if (e.scope_ref != 0) {
        CommandGrant scoped = plain;
        scoped.scope_ref = e.scope_ref;
        grants.push_back(std::move(scoped));
        // Every referenced number gets its own copy of the HTTP scope.
        command_scopes[e.scope_ref] = http;
      }
      std::string name(e.service);
      name += '|';
      name += e.command;
      // allow replaces the list of a name it already has, so all grants of a command must be
      // gathered before this call.
      a.allow(std::move(name), std::move(grants));
    }
  } catch (const std::invalid_argument& err) {
    throw std::runtime_error(std::string("capability: ") + err.what());
  }

  std::map<std::string, UrlScope> global_scopes;
  // The empty entry still counts as present: resolve_scope finds it and records its key, though it
  // adds no allow or deny entries.
  global_scopes["fs"] = UrlScope{};
  UrlScope opener;
  for (auto entry : cfg::kOpenerScope) opener.allow.push_back(nlohmann::json::object({{"url", std::string(entry)}}));
  global_scopes["opener"] = std::move(opener);

  // The table is built once from both finished maps, which avoids the full copy that each setter
  // call would make.
  a.scopes_ = std::make_shared<const ScopeTable>(std::move(command_scopes), std::move(global_scopes));
  return a;
}

}  // namespace dw::authority
