/*
 * Compiles scope entries into URL patterns and caches the result per ScopeKey. patterns_for looks
 * in the cache under the mutex, and on a miss fetches the raw scope with find and runs
 * compile_url_scope on it. Failed compilations are cached as well, so later calls for that key see
 * the same error.
 */
#include "core/authority/scope_table.h"

namespace dw::authority {

namespace {

// Adds the pattern of one entry; false with `error` set when it does not parse.
bool add_entry(const nlohmann::json& entry, std::vector<UrlPattern>& out, std::string& error) {
  if (!entry.is_object()) {
    error = "error deserializing scope: scope entry is not an object";
    return false;
  }
  auto url = entry.find("url");
  if (url == entry.end()) {
    if (entry.contains("path")) return true;  // a path entry: not a URL
    error = "error deserializing scope: missing field `url`";
    return false;
  }
  if (!url->is_string()) {
    error = "error deserializing scope: field `url` is not a string";
    return false;
  }
  auto parsed = UrlPattern::parse(url->get<std::string>());
  if (!parsed) {
    error = "error deserializing scope: " + parsed.error;
    return false;
  }
  out.push_back(std::move(*parsed.pattern));
  return true;
}

}  // namespace

CompiledUrlScope compile_url_scope(const std::vector<nlohmann::json>& allow, const std::vector<nlohmann::json>& deny) {
  CompiledUrlScope c;
  // The first bad entry discards the patterns gathered so far, so a result with an error holds no
  // patterns.
  for (const auto& e : allow)
    if (!add_entry(e, c.allow, c.error)) return CompiledUrlScope{{}, {}, c.error};
  for (const auto& e : deny)
    if (!add_entry(e, c.deny, c.error)) return CompiledUrlScope{{}, {}, c.error};
  return c;
}

const UrlScope* ScopeTable::find(const ScopeKey& key) const {
  // Only the field that belongs to the kind is used: number for Command, service for Global.
  if (key.kind == ScopeKey::Kind::Command) {
    auto it = command_.find(key.number);
    return it == command_.end() ? nullptr : &it->second;
  }
  auto it = global_.find(key.service);
  return it == global_.end() ? nullptr : &it->second;
}

const CompiledUrlScope& ScopeTable::patterns_for(const ScopeKey& key) const {
  // The lock is held through the compilation, so two threads asking for the same key do not
  // compile it twice. find takes no lock itself, which lets it be called here.
  std::lock_guard<std::mutex> lock(mu_);
  auto it = compiled_.find(key);
  if (it != compiled_.end()) return it->second;
  const UrlScope* scope = find(key);
  CompiledUrlScope compiled = scope ? compile_url_scope(scope->allow, scope->deny) : CompiledUrlScope{};
  // std::map keeps its elements in place on later insertions, which is what keeps the returned
  // references valid.
  return compiled_.emplace(key, std::move(compiled)).first->second;
}

}  // namespace dw::authority
