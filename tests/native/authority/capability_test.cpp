// The capability of the main window as built from the configuration, and the
// look-up rules of find_grants.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dw_config.gen.h"
#include "core/authority/authority.h"

namespace dw::authority {
namespace {

// Checks the authority made from the generated configuration, and small authorities built by hand
// for rules the configuration does not exercise. The tests first read the stored tables, then
// follow a call's path: find_grants picks the grants that fit a caller, and resolve_scope turns
// those grants into one scope. The configured authority is built on first use in a function-local
// static and shared by const reference, so a test that needs other grants or scopes fills its own
// CommandAuthority.
const CommandAuthority& config_authority() {
  static const CommandAuthority a = CommandAuthority::from_config();
  return a;
}

// Wraps each kHttpScope pattern in an object with a "url" key and keeps the table's order, because
// the comparisons with scope.allow are element by element and a reordered list would fail them.
std::vector<nlohmann::json> http_scope_entries() {
  std::vector<nlohmann::json> v;
  for (auto p : dw::config::kHttpScope) v.push_back({{"url", std::string(p)}});
  return v;
}

TEST(authorityCapability, HoldsEveryCommandForTheMainWindowOnly) {
  const auto& a = config_authority();
  std::size_t grants = 0;
  for (const auto& [name, list] : a.allowed_commands()) {
    SCOPED_TRACE(name);
    // A name with an empty list would count as a listed command yet grant nothing, so it stops the
    // test before the totals are compared.
    ASSERT_FALSE(list.empty());
    grants += list.size();
    for (const auto& g : list) {
      EXPECT_TRUE(g.origin.local);
      EXPECT_EQ(g.window_patterns, std::vector<std::string>{"main"});
      EXPECT_TRUE(g.webview_patterns.empty());
    }
  }
  EXPECT_EQ(a.allowed_commands().size(), 134u);
  // Follows from the count above: the five http commands hold two grants each and the other 129
  // hold one, so 129 + 10 = 139. Adding a permission to the configuration changes one or both
  // totals.
  EXPECT_EQ(grants, 139u);
  EXPECT_TRUE(a.denied_commands().empty());
  EXPECT_FALSE(a.app_commands_listed());
}

TEST(authorityCapability, ScopesHoldTheHttpScopeFiveTimesAndTheGlobalScopes) {
  const auto& a = config_authority();
  ASSERT_EQ(a.command_scopes().size(), 5u);
  // Expects the scope numbers to run 1, 2, 3, 4, 5 in iteration order without a gap; the grants of
  // the http commands refer to these numbers through scope_ref.
  std::uint64_t n = 1;
  for (const auto& [number, scope] : a.command_scopes()) {
    EXPECT_EQ(number, n++);
    EXPECT_EQ(scope.allow, http_scope_entries());
    EXPECT_TRUE(scope.deny.empty());
  }
  ASSERT_EQ(a.global_scopes().size(), 2u);
  // at() throws when the service has no entry, so this separates a global scope that exists but is
  // empty, as here, from one that was never stored.
  const auto& fs = a.global_scopes().at("fs");
  EXPECT_TRUE(fs.allow.empty() && fs.deny.empty());
  const auto& opener = a.global_scopes().at("opener");
  std::vector<nlohmann::json> expected = {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener.allow, expected);
  EXPECT_TRUE(opener.deny.empty());
}

TEST(authorityCapability, CallsFromThePageAreGrantedOrRefusedByName) {
  struct Case {
    const char* name;
    const char* window;
    bool local;
    const char* page;
    bool granted;
  };
  const Case cases[] = {
      {"store|get", "main", true, "", true},
      {"clipboard-manager|write_text", "main", true, "", true},
      {"opener|open_path", "main", true, "", true},
      {"fs|scope-app-index", "main", true, "", true},
      {"fs|scope-app-recursive", "main", true, "", true},
      {"fs|write_file", "main", true, "", false},
      {"sql|execute", "main", true, "", false},
      {"window|close", "main", true, "", false},
      {"clipboard-manager|read_text", "main", true, "", false},
      {"Store|get", "main", true, "", false},          // names compare as bytes
      {"downloads_start", "main", true, "", false},    // application commands are not listed
      {"store|get", "main", false, "https://example.com/", false},  // remote page
      {"store|get", "other", true, "", false},
      {"store|get", "mainwindow", true, "", false},
      {"store|get", "", true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from window '" + c.window + "'" + (c.local ? "" : " (remote)"));
    // The window label doubles as the webview label. The configured grants carry no webview
    // patterns, so the outcome rests on the command name, the window label and the origin;
    // "mainwindow" fails because the pattern "main" has to cover the whole label.
    auto grants = config_authority().find_grants(c.name, CallerView{c.window, c.window, c.local, c.page});
    EXPECT_EQ(grants.has_value(), c.granted);
  }
}

TEST(authorityCapability, EachHttpCommandHasAPlainAndAScopedGrant) {
  struct Case {
    const char* command;
    std::uint64_t scope_ref;
  };
  const Case cases[] = {{"fetch", 1}, {"fetch_cancel", 2}, {"fetch_send", 3}, {"fetch_read_body", 4}, {"fetch_cancel_body", 5}};
  const auto& a = config_authority();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto grants = a.find_grants(std::string("http|") + c.command, CallerView{"main", "main", true, ""});
    ASSERT_TRUE(grants.has_value());
    // Stops the test here on a wrong count, since the next lines index both elements. The order
    // matters too: the plain grant comes first, the scoped one second.
    ASSERT_EQ(grants->size(), 2u);
    EXPECT_FALSE((*grants)[0].scope_ref.has_value());
    EXPECT_EQ((*grants)[1].scope_ref, c.scope_ref);

    // The plain grant adds nothing and "http" has no global scope, so the result is the one
    // numbered command scope, and parts names just that scope.
    ResolvedScope scope = a.resolve_scope("http", *grants);
    EXPECT_EQ(scope.allow, http_scope_entries());
    EXPECT_TRUE(scope.deny.empty());
    EXPECT_EQ(scope.parts, std::vector<ScopeKey>{ScopeKey::command(c.scope_ref)});
  }
}

TEST(authorityCapability, ResolvedScopeAppendsTheServicesGlobalScope) {
  const auto& a = config_authority();
  CallerView main{"main", "main", true, ""};
  // The four entries come from the opener's global scope alone, as the command scopes belong to
  // the http commands. A service with an empty global scope ("fs") or with none ("store") resolves
  // to an empty list instead of failing.
  EXPECT_EQ(a.resolve_scope("opener", *a.find_grants("opener|open_url", main)).allow.size(), 4u);
  EXPECT_TRUE(a.resolve_scope("fs", *a.find_grants("fs|read_file", main)).allow.empty());
  EXPECT_TRUE(a.resolve_scope("store", *a.find_grants("store|get", main)).allow.empty());

  // Two grants naming scopes: both, in grant order, then the global one.
  CommandAuthority custom;
  // Scope 7 is stored and named before scope 3, so a result sorted by number would put
  // three.example first and fail the order checks below.
  custom.set_command_scope(7, UrlScope{{{{"url", "https://seven.example/**"}}}, {}});
  custom.set_command_scope(3, UrlScope{{{{"url", "https://three.example/**"}}}, {{{"url", "https://three.example/x"}}}});
  custom.set_global_scope("svc", UrlScope{{{{"url", "https://global.example/**"}}}, {}});
  // The grants keep their default labels and origin: resolve_scope works from scope_ref and does
  // not match the caller again, which is the part of find_grants.
  std::vector<CommandGrant> grants(3);
  grants[0].scope_ref = 7;
  grants[1].scope_ref = 3;
  grants[2].scope_ref = 7;  // named twice, added once
  ResolvedScope r = custom.resolve_scope("svc", grants);
  // One entry each from scope 7, scope 3 and the global scope; adding scope 7 a second time would
  // give four.
  ASSERT_EQ(r.allow.size(), 3u);
  EXPECT_EQ(r.allow[0]["url"], "https://seven.example/**");
  EXPECT_EQ(r.allow[1]["url"], "https://three.example/**");
  EXPECT_EQ(r.allow[2]["url"], "https://global.example/**");
  EXPECT_EQ(r.deny.size(), 1u);
}

TEST(authorityCapability, GrantConditionsOnLabelsOriginAndDenial) {
  // Builds a grant from its label patterns and origin; by default it is for local pages, with an
  // empty remote pattern.
  auto grant = [](std::vector<std::string> windows, std::vector<std::string> webviews, bool local = true,
                  std::string remote = "") {
    CommandGrant g;
    g.origin = {local, std::move(remote)};
    g.window_patterns = std::move(windows);
    g.webview_patterns = std::move(webviews);
    return g;
  };
  CommandAuthority a;
  a.allow("svc|glob", {grant({"ma*"}, {})});
  a.allow("svc|one", {grant({"mai?"}, {})});
  a.allow("svc|webview", {grant({}, {"view-*"})});
  a.allow("svc|remote", {grant({"main"}, {}, false, "https://docs.example/**")});
  a.allow("svc|denied", {grant({"*"}, {})});
  // The allow entry covers every window and the deny entry only "main", so "main" is refused while
  // "other" keeps its grant: a denial wins just where its own conditions match.
  a.deny("svc|denied", {grant({"main"}, {})});

  struct Case {
    const char* name;
    const char* window;
    const char* webview;
    bool local;
    const char* page;
    bool granted;
  };
  // Label patterns cover the whole label: "ma*" takes "main" but not "xmain", and "mai?" takes
  // exactly one more character, so "mains" fails. Window and webview labels are not
  // interchangeable, and an empty window list matches no window by itself. Page text that is no
  // URL leads to a refusal, not an exception.
  const Case cases[] = {
      {"svc|glob", "main", "", true, "", true},
      {"svc|glob", "mail", "", true, "", true},
      {"svc|glob", "xmain", "", true, "", false},
      {"svc|one", "main", "", true, "", true},
      {"svc|one", "mains", "", true, "", false},
      {"svc|webview", "other", "view-1", true, "", true},
      {"svc|webview", "view-1", "other", true, "", false},
      {"svc|remote", "main", "", false, "https://docs.example/page", true},
      {"svc|remote", "main", "", false, "https://evil.example/page", false},
      {"svc|remote", "main", "", false, "not a url", false},
      {"svc|remote", "main", "", true, "", false},  // a local page never matches a remote grant
      {"svc|glob", "main", "", false, "https://docs.example/", false},  // nor a remote page a local one
      {"svc|denied", "main", "", true, "", false},
      {"svc|denied", "other", "", true, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " window '" + c.window + "' webview '" + c.webview + "'");
    EXPECT_EQ(a.find_grants(c.name, CallerView{c.window, c.webview, c.local, c.page}).has_value(), c.granted);
  }
}

TEST(authorityCapability, PatternsThatDoNotCompileAreRefusedWhenStored) {
  CommandAuthority a;
  CommandGrant g;
  g.window_patterns = {"[main]"};
  EXPECT_THROW(a.allow("svc|x", {g}), std::invalid_argument);
  // Restores a valid window pattern, so that the second throw can come only from the wildcard host
  // in the remote pattern.
  g.window_patterns = {"main"};
  g.origin = {false, "https://*.example/**"};
  EXPECT_THROW(a.allow("svc|x", {g}), std::invalid_argument);
  // A failed allow must leave nothing behind: neither attempt above may have stored a grant for
  // this name.
  EXPECT_FALSE(a.find_grants("svc|x", CallerView{"main", "main", false, "https://a.example/"}).has_value());
}

}  // namespace
}  // namespace dw::authority
