// The Content-Security-Policy header served with documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "asset_test_support.h"
#include "core/assets/csp_header.h"

namespace dw::assets {
namespace {

using Policy = std::map<std::string, std::vector<std::string>>;

// Directive name -> sources, as a browser reads the header.
Policy parse_policy(std::string_view text) {
  // Pieces with no words are skipped, and a directive without sources gets an empty list. A
  // repeated name is reported as a failure, because the map keeps one entry per name and would
  // otherwise hide the repetition.
  Policy out;
  std::stringstream all{std::string(text)};
  std::string piece;
  while (std::getline(all, piece, ';')) {
    std::stringstream words(piece);
    std::string name, word;
    if (!(words >> name)) continue;
    std::vector<std::string> sources;
    while (words >> word) sources.push_back(word);
    EXPECT_FALSE(out.contains(name)) << "directive twice: " << name;
    out[name] = sources;
  }
  return out;
}

// The characters are taken as unsigned char because std::tolower is undefined for negative values
// other than EOF, which bytes above 127 would be where char is signed.
bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

TEST(PolicyHeader, DocumentCarriesStoredDirectivesAndOneDigestPerScript) {
  const AssetResponse res =
      serve_asset(embedded_assets(), testing::url("/"), dw::config::kContentSecurityPolicy, testing::kOrigin);
  ASSERT_EQ(res.status, 200);
  const Policy served = parse_policy(res.header("Content-Security-Policy"));
  const Policy stored = parse_policy(dw::config::kContentSecurityPolicy);
  // The size check below counts on this: with no script-src in the stored policy, the served one
  // must have exactly one directive more. It also means that 'self' comes first, with no stored
  // sources ahead of it.
  ASSERT_FALSE(stored.contains("script-src"));

  for (const auto& [name, sources] : stored) EXPECT_EQ(served.at(name), sources) << name;
  EXPECT_EQ(served.size(), stored.size() + 1);
  ASSERT_TRUE(served.contains("script-src"));
  EXPECT_EQ(served.at("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));

  // Expected: 'self', then the SHA-256 of every script of the build, by name
  // without regard to case, computed here from the files as built.
  std::vector<std::string> scripts = testing::real_keys_ending(".js");
  ASSERT_FALSE(scripts.empty());
  std::sort(scripts.begin(), scripts.end(), less_ignoring_case);
  std::vector<std::string> expected{"'self'"};
  for (const std::string& key : scripts) {
    // The leading slash has to go before joining. With it, the key would be an absolute path and
    // the / operator would discard the page directory.
    const auto text = testing::read_file(testing::page_dist_dir() / key.substr(1));
    ASSERT_TRUE(text) << key;
    expected.push_back(testing::sha256_source(*text));
  }
  const std::vector<std::string>& script_src = served.at("script-src");
  EXPECT_EQ(script_src, expected);
  // Starts at 1 to pass over 'self'. A SHA-256 hash has 32 bytes, which take 44 base64 characters;
  // with the 8 of the opening 'sha256- and the closing quote that makes 8 + 44 + 1 = 53.
  for (std::size_t i = 1; i < script_src.size(); ++i) {
    EXPECT_EQ(script_src[i].size(), 53u) << script_src[i];
    EXPECT_TRUE(script_src[i].starts_with("'sha256-")) << script_src[i];
  }
}

// What default-src does not cover: a <base> or a form could send the page's
// links elsewhere, plugins and being framed are never needed.
TEST(PolicyHeader, DocumentPolicyClosesWhatDefaultSrcLeavesOpen) {
  const AssetResponse res =
      serve_asset(embedded_assets(), testing::url("/"), dw::config::kContentSecurityPolicy, testing::kOrigin);
  const Policy served = parse_policy(res.header("Content-Security-Policy"));
  // Each list must match in full, so an extra source next to 'none' or 'self' fails as well. Other
  // directives in the served policy are not looked at here.
  const Policy expected = {{"base-uri", {"'self'"}},
                           {"form-action", {"'none'"}},
                           {"object-src", {"'none'"}},
                           {"frame-ancestors", {"'none'"}}};
  for (const auto& [name, sources] : expected) {
    ASSERT_TRUE(served.contains(name)) << name;
    EXPECT_EQ(served.at(name), sources) << name;
  }
}

// Frames show PDFs: from the hosts the policy admits media from (never our
// own pages or data: URLs), or as our object URLs. The host's navigation rule
// admits the same origins.
TEST(PolicyHeader, FramesComeFromTheMediaHostsObjectUrlsAndDataUrls) {
  const AssetResponse res =
      serve_asset(embedded_assets(), testing::url("/"), dw::config::kContentSecurityPolicy, testing::kOrigin);
  const Policy served = parse_policy(res.header("Content-Security-Policy"));
  ASSERT_TRUE(served.contains("frame-src"));
  // The comparison is sensitive to order: the configured origins in their own order, then blob:,
  // then data:. An empty origin list is refused first, since the media-src loop at the end would
  // then check nothing.
  std::vector<std::string> expected(dw::config::kFrameOrigins.begin(), dw::config::kFrameOrigins.end());
  ASSERT_FALSE(expected.empty());
  expected.push_back("blob:");
  expected.push_back("data:");
  EXPECT_EQ(served.at("frame-src"), expected);
  // Every frame origin must also be a media source, but not the other way round: media-src may
  // hold more than these.
  const std::vector<std::string>& media = served.at("media-src");
  for (std::string_view origin : dw::config::kFrameOrigins)
    EXPECT_NE(std::find(media.begin(), media.end(), origin), media.end()) << origin;
}

TEST(PolicyHeader, OnlyDocumentsCarryAPolicy) {
  for (const StoredFile& f : embedded_assets().files()) {
    const AssetResponse res = serve_asset(embedded_assets(), testing::url(f.key), dw::config::kContentSecurityPolicy,
                                          testing::kOrigin);
    // The comparison works in both directions: an .html file without the header fails, and so does
    // any other file that has one.
    EXPECT_EQ(res.header("Content-Security-Policy").empty(), !f.key.ends_with(".html")) << f.key;
  }
}

// The digests are short made-up strings, so the expected headers stay readable;
// build_policy_header joins them as given. Whole header strings are compared, which fixes the
// order and spacing too.
TEST(PolicyHeader, DigestsJoinTheirDirective) {
  const CspDigest s1{CspDigest::Kind::Script, "'sha256-one'"};
  const CspDigest s2{CspDigest::Kind::Script, "'sha256-two'"};
  const CspDigest st{CspDigest::Kind::Style, "'sha256-css'"};
  struct Case {
    std::string what, stored;
    std::vector<CspDigest> digests;
    std::string header;
  };
  const std::vector<Case> cases = {
      {"no digests leaves the policy as stored", "default-src 'self'; img-src data:", {},
       "default-src 'self'; img-src data:"},
      {"script-src created with 'self' first", "default-src 'self'", {s1, s2},
       "default-src 'self'; script-src 'self' 'sha256-one' 'sha256-two'"},
      {"existing script-src keeps its sources and gains 'self'", "script-src https://cdn", {s1},
       "script-src https://cdn 'self' 'sha256-one'"},
      {"'self' is not repeated", "script-src 'self' https://cdn", {s1},
       "script-src 'self' https://cdn 'sha256-one'"},
      {"style digests join style-src, script-src untouched by them", "style-src 'unsafe-inline'", {st},
       "style-src 'unsafe-inline' 'self' 'sha256-css'"},
      {"both kinds, in their own order", "", {st, s1, s2},
       "script-src 'self' 'sha256-one' 'sha256-two'; style-src 'self' 'sha256-css'"},
      {"a later directive of a name replaces the earlier", "img-src a; default-src 'self'; img-src b", {},
       "img-src b; default-src 'self'"},
      {"spaces and empty pieces are tidied", "  default-src   'self'  ;; ;img-src  data:  blob: ;", {},
       "default-src 'self'; img-src data: blob:"},
  };
  for (const Case& c : cases) EXPECT_EQ(build_policy_header(c.stored, c.digests), c.header) << c.what;
}

}  // namespace
}  // namespace dw::assets
