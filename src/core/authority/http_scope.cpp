/*
 * Decides whether a URL text may be fetched. check_fetch_url screens the scheme, parses the text,
 * then puts the parsed URL to the scope test; data: URLs leave before that test.
 * http_scope_refusal turns both a plain refusal and a thrown ScopeError into one string, where
 * empty means allowed.
 */
#include "core/authority/http_scope.h"

#include "core/authority/scope_table.h"

namespace dw::authority {

namespace {

bool any_match(const std::vector<UrlPattern>& patterns, const Url& url) {
  for (const auto& p : patterns)
    if (p.matches(url)) return true;
  return false;
}

}  // namespace

bool http_scope_allows(const ResolvedScope& scope, const Url& url) {
  if (!scope.table) {
    // Made by hand: compile its entries for this check.
    CompiledUrlScope c = compile_url_scope(scope.allow, scope.deny);
    if (!c.ok()) throw ScopeError(c.error);
    return !any_match(c.deny, url) && any_match(c.allow, url);
  }
  std::vector<const CompiledUrlScope*> parts;
  parts.reserve(scope.parts.size());
  // Every part is compiled before the URL is tested, so a bad entry in a later part throws even
  // when an earlier part would have settled the call.
  for (const auto& key : scope.parts) {
    const CompiledUrlScope& c = scope.table->patterns_for(key);
    if (!c.ok()) throw ScopeError(c.error);
    parts.push_back(&c);
  }
  // The denies of all parts run before the first allow, so a deny in the global scope beats an
  // allow in the command scope.
  for (const auto* c : parts)
    if (any_match(c->deny, url)) return false;
  for (const auto* c : parts)
    if (any_match(c->allow, url)) return true;
  return false;
}

std::string http_scope_refusal(const ResolvedScope& scope, const Url& url) {
  try {
    if (!http_scope_allows(scope, url)) return "url not allowed on the configured scope: " + url.serialize();
  } catch (const ScopeError& e) {
    return e.what();
  }
  return {};
}

FetchUrlCheck check_fetch_url(const ResolvedScope& scope, std::string_view url_text) {
  FetchUrlCheck r;
  auto scheme = url_scheme_of(url_text);
  // Text without a scheme passes this test and gets its error from Url::parse.
  if (scheme && *scheme != "http" && *scheme != "https" && *scheme != "data") {
    r.error = "scheme " + *scheme + " not supported";
    return r;
  }
  auto parsed = Url::parse(url_text);
  if (!parsed) {
    r.error = "invalid URL: " + parsed.error;
    return r;
  }
  if (parsed.url->scheme() == "data") {
    r.kind = FetchUrlCheck::Kind::Data;
    r.url = std::move(parsed.url);
    return r;
  }
  r.error = http_scope_refusal(scope, *parsed.url);
  if (!r.error.empty()) return r;
  r.kind = FetchUrlCheck::Kind::Allowed;
  r.url = std::move(parsed.url);
  return r;
}

}  // namespace dw::authority
