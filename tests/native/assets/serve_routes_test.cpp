// Which file a request URL gets from the real table of this build, and how it
// is typed. Names of hashed chunks come from the table itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "asset_test_support.h"

namespace dw::assets {
namespace {

using testing::real_keys_ending;
using testing::url;

struct PageNames {
  std::string script, css, png;
};

// Takes the first key of each kind in table order, whatever its hashed name is. The emptiness
// checks come first because front() on an empty vector is undefined.
std::optional<PageNames> page_names() {
  auto js = real_keys_ending(".js");
  auto css = real_keys_ending(".css");
  auto png = real_keys_ending(".png");
  if (js.empty() || css.empty() || png.empty() || !embedded_assets().find("/index.html")) return std::nullopt;
  return PageNames{js.front(), css.front(), png.front()};
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// "/assets/x.css" -> "/assets" + sep + "x.css"
std::string with_last_separator(const std::string& key, std::string_view sep) {
  // The key must contain a slash; each table key starts with one, so the search succeeds. Only the
  // last separator is replaced and the rest of the key stays as it is.
  const std::size_t slash = key.rfind('/');
  return key.substr(0, slash) + std::string(sep) + key.substr(slash + 1);
}

// served_key is the file expected in the answer, not the one asked for. It also locates the file
// on disk and decides whether a policy header is expected.
struct RouteCase {
  std::string what;
  std::string url;
  std::string served_key;
  std::string content_type;
};

std::vector<RouteCase> route_cases(const PageNames& n) {
  const std::string doc = "/index.html";
  const std::string html = "text/html";
  // Empty and single-dot components are dropped and backslashes count as separators, so those
  // spellings still reach the stylesheet. Dot-dot components are not resolved, even where the
  // result would be a real key, and such URLs get the document. The raw NUL case passes its
  // length, 11 characters plus the NUL and the x, because a plain C string would end at the NUL.
  return {
      {"root without slash", std::string(testing::kOrigin), doc, html},
      {"root with slash", url("/"), doc, html},
      {"settings route", url("/settings"), doc, html},
      {"thread route after a failed chunk load", url("/board/g/thread/123?__dw_reload=1718000000"), doc, html},
      {"route with fragment", url("/settings#top"), doc, html},
      {"document by name", url("/index.html"), doc, html},
      {"script chunk", url(n.script), n.script, "text/javascript"},
      {"script with a query", url(n.script + "?v=2"), n.script, "text/javascript"},
      {"stylesheet", url(n.css), n.css, "text/css"},
      {"icon", url(n.png), n.png, "image/png"},
      {"case differs from the key", url(upper(n.css)), doc, html},
      {"/index through <name>.html", url("/index"), doc, html},
      {"/assets through index.html", url("/assets"), doc, html},
      {"stylesheet with trailing slash", url(n.css + "/"), n.css, "text/css"},
      {"stylesheet with encoded inner slash", url(with_last_separator(n.css, "%2F")), n.css, "text/css"},
      {"stylesheet with doubled slash", url(with_last_separator(n.css, "//")), n.css, "text/css"},
      {"stylesheet with leading doubled slash", url("/" + n.css), n.css, "text/css"},
      {"stylesheet with backslash", url(with_last_separator(n.css, "\\")), n.css, "text/css"},
      {"stylesheet with encoded backslash", url(with_last_separator(n.css, "%5C")), n.css, "text/css"},
      {"stylesheet with a dot component", url(with_last_separator(n.css, "/./")), n.css, "text/css"},
      {"dot-dot is not resolved", url(with_last_separator(n.css, "/../assets/")), doc, html},
      {"encoded dot-dot", url("/%2e%2e/%2E%2E" + n.css), doc, html},
      {"unknown chunk gets the document", url("/assets/NoSuchView-0000aaaa.js"), doc, html},
      {"NUL byte", url("/index.html%00"), doc, html},
      {"raw NUL byte", url(std::string("/index.html\0x", 13)), doc, html},
      {"invalid percent escapes", url("/%zz%4%"), doc, html},
      {"invalid UTF-8", url("/%ff%fe%c0%af"), doc, html},
      {"raw invalid UTF-8", url("/\xff\xc3"), doc, html},
      {"very long path", url("/" + std::string(1 << 20, 'a')), doc, html},
      {"very long run of separators", url(std::string(1 << 20, '/') + n.css.substr(1)), n.css, "text/css"},
      {"many dot-dots", url([] {
         std::string s;
         // Builds 300,000 characters of dot-dot components. Like the two cases of 1 << 20
         // characters above, this shows that very long input is still answered normally.
         for (int i = 0; i < 100000; ++i) s += "/..";
         return s;
       }() + "/index.html"),
       doc, html},
  };
}

TEST(ServeRoutes, EachUrlGetsItsFileWithItsType) {
  const auto names = page_names();
  if (!names) GTEST_SKIP() << "the page build lacks a script, stylesheet or icon";
  const EmbeddedAssetTable& table = embedded_assets();
  const std::filesystem::path dist = testing::page_dist_dir();

  for (const RouteCase& c : route_cases(*names)) {
    SCOPED_TRACE(c.what);
    const AssetResponse res = serve_asset(table, c.url, dw::config::kContentSecurityPolicy, testing::kOrigin);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.header("Access-Control-Allow-Origin"), testing::kOrigin);
    EXPECT_EQ(res.header("Content-Type"), c.content_type);
    // The policy header must be present for the document and absent for the rest. A fallback is
    // therefore checked as a document, even when the URL looked like a script.
    const bool is_document = c.served_key.ends_with(".html");
    EXPECT_EQ(!res.header("Content-Security-Policy").empty(), is_document);

    // The body is the file as built, read from the build output itself.
    if (auto on_disk = testing::read_file(dist / c.served_key.substr(1)))
      EXPECT_TRUE(testing::text_of(res.body) == *on_disk) << "body differs from " << c.served_key;
    else
      ADD_FAILURE() << "missing in the page build: " << c.served_key;
  }
}

// Walks the build output and not the table, so a file that was never embedded is noticed: its
// request would get the document, and the body comparison would fail.
TEST(ServeRoutes, EveryFileOfThePageBuildIsServedUnderItsPath) {
  const std::filesystem::path dist = testing::page_dist_dir();
  if (!std::filesystem::is_directory(dist)) GTEST_SKIP() << "no page build at " << dist;
  std::size_t count = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dist)) {
    if (!e.is_regular_file()) continue;
    ++count;
    // generic_string writes forward slashes on every platform, which is the form of the table's
    // keys.
    const std::string key = "/" + std::filesystem::relative(e.path(), dist).generic_string();
    SCOPED_TRACE(key);
    const AssetResponse res = serve_asset(embedded_assets(), url(key), "", testing::kOrigin);
    EXPECT_EQ(res.status, 200);
    EXPECT_TRUE(testing::text_of(res.body) == *testing::read_file(e.path()));
  }
  // Catches the opposite case, a table entry with no file behind it, which the walk over the
  // directory cannot see.
  EXPECT_EQ(count, embedded_assets().files().size());
}

}  // namespace
}  // namespace dw::assets
