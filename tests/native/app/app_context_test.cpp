/*
 * Checks what the application context carries after it is built from the embedded assets: the
 * window, the updater settings, the version, the icon and the asset table. These tests read one
 * shared context and never change it, so they can run in any order. The expected values are
 * written out here, so a change to the configuration or a new release has to be made here as well.
 * A last test covers the version parser on its own, without the context.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <string>

#include "dw_config.gen.h"
#include "app/app_context.h"

namespace {

// Built on first use and kept until the process ends, so the references and pointers the tests
// take from it stay valid.
const dw::AppContext& context() {
  static dw::AppContext ctx = dw::build_app_context(dw::assets::embedded_assets());
  return ctx;
}

TEST(AppContext, HoldsExactlyOneWindowMainWithItsSizes) {
  const auto& windows = context().app_config.windows;
  ASSERT_EQ(windows.size(), 1u);
  const auto& w = windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Driftwell");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 800);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.visible && w.decorations);
  EXPECT_FALSE(w.centered);
}

TEST(AppContext, ServiceSettingsHoldOnlyTheUpdaterWithOneEndpoint) {
  const auto& s = context().app_config.service_settings;
  ASSERT_EQ(s.size(), 1u);
  // Has to stop the test on failure: indexing a const JSON object with a key it lacks is undefined
  // behaviour.
  ASSERT_TRUE(s.contains("updater"));
  const auto& u = s["updater"];
  EXPECT_EQ(u.size(), 2u);
  ASSERT_EQ(u["endpoints"].size(), 1u);
  // Only the path is checked, which leaves the host free to differ.
  EXPECT_NE(u["endpoints"][0].get<std::string>().find("/downloads/latest.json"), std::string::npos);
  EXPECT_TRUE(u["pubkey"].is_string());
}

TEST(AppContext, TheConfiguredPublicKeyIsAMinisignKeyFileWhenSet) {
  std::string key = context().app_config.service_settings["updater"]["pubkey"];
  if (key.empty()) GTEST_SKIP() << "this build has no updater key";
  // Base64 turns four characters into three bytes, so a buffer as long as the encoded text is
  // large enough.
  std::string text(key.size(), '\0');
  size_t len = 0;
  // With no end pointer given, sodium fails unless the whole string was consumed, so trailing
  // characters fail the test too.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), key.data(), key.size(),
                              nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  text.resize(len);
  // A comment line, then the key line: base64 of "Ed", the key id and the key.
  auto nl = text.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(text.rfind("untrusted comment: ", 0), 0u);
  std::string key_line = text.substr(nl + 1);
  ASSERT_FALSE(key_line.empty());
  EXPECT_EQ(key_line.back(), '\n');
  // Two bytes of "Ed", eight of key id and 32 of key make 42 bytes, which is 56 base64 characters,
  // plus the newline.
  EXPECT_EQ(key_line.size(), 57u);
}

TEST(AppContext, VersionIsTheSameEverywhere) {
  const auto& ctx = context();
  EXPECT_EQ(ctx.app_config.version_text, "0.1.46");
  EXPECT_EQ(ctx.package_info.package_version.to_string(), ctx.app_config.version_text);
  EXPECT_EQ(ctx.package_info.package_version.major, 0u);
  EXPECT_EQ(ctx.package_info.package_version.minor, 1u);
  EXPECT_EQ(ctx.package_info.package_version.patch, 46u);
  EXPECT_TRUE(ctx.package_info.package_version.pre_release.empty());
  EXPECT_EQ(std::string(dw::config::kVersion), ctx.app_config.version_text);
  // The demo build keeps its data in a folder of its own, never a real installation's.
  EXPECT_EQ(ctx.app_config.identifier, dw::config::kProfile == "demo" ? "com.driftwell.desktop.demo" : "com.driftwell.desktop");
  EXPECT_EQ(ctx.package_info.display_name, ctx.app_config.product_name);
}

TEST(AppContext, DefaultWindowIconIs256SquareRgba) {
  const auto* icon = context().default_window_icon;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 256u);
  EXPECT_EQ(icon->height, 256u);
  // The corners are transparent and the middle is opaque (rounded tile).
  EXPECT_EQ(icon->pixels[3], 0);
  // Alpha byte of the pixel at row 128, column 128: (32768 + 128) * 4 + 3 = 131587.
  EXPECT_EQ(icon->pixels[(128 * 256 + 128) * 4 + 3], 255);
}

TEST(AppContext, TheAssetsAreTheTableHandedIn) {
  // Compares addresses, not contents: the context must refer to the same table and not to a copy.
  EXPECT_EQ(context().assets->files().data(), dw::assets::embedded_assets().files().data());
}

TEST(SemanticVersion, ParsesAndRefuses) {
  struct Case { const char* text; bool ok; const char* round_trip; };
  // Refused are too few or too many parts, a leading zero, an empty pre-release, letters for
  // numbers and empty text. Build metadata is kept when the version is printed again.
  const Case cases[] = {
      {"0.1.46", true, "0.1.46"}, {"1.2.3-beta.1", true, "1.2.3-beta.1"}, {"1.2.3+build", true, "1.2.3+build"},
      {"1.2", false, ""},         {"01.2.3", false, ""},                  {"1.2.3-", false, ""},
      {"a.b.c", false, ""},       {"1.2.3.4", false, ""},                 {"", false, ""},
  };
  for (const auto& c : cases) {
    if (c.ok) {
      EXPECT_EQ(dw::SemanticVersion::parse(c.text).to_string(), c.round_trip) << c.text;
    } else {
      EXPECT_THROW(dw::SemanticVersion::parse(c.text), std::invalid_argument) << c.text;
    }
  }
}

}  // namespace
