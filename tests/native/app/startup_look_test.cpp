/*
 * Checks how the theme is read from the settings store at start-up and turned into a window
 * background and a script for the page. The store text is parsed only as far as the settings key,
 * whose value is itself JSON text and has to be parsed a second time. Whatever cannot be read
 * gives the dark theme without true black, so start-up gets a usable look in those cases.
 */
#include "app/startup_look.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/test_files.h"

namespace fs = std::filesystem;
using dw::Rgb;
using dw::StartupLook;

namespace {

// A store file as the store service writes it: each key's value is the envelope's JSON text.
std::string store_with(const nlohmann::json& settings_state, const nlohmann::ordered_json& before = nlohmann::ordered_json::object()) {
  // Ordered JSON keeps insertion order, so the keys in before end up ahead of the settings and the
  // reader has to get past them.
  nlohmann::ordered_json file = before;
  // dump makes the envelope a string, so its quotes are escaped inside the outer file.
  file["driftwell-settings-v1"] = nlohmann::json{{"state", settings_state}, {"version", 0}}.dump();
  return file.dump(2);
}

}  // namespace

TEST(StartupLook, ReadsTheStoredThemeAndTrueBlackBehindOtherKeys) {
  nlohmann::ordered_json before;
  // The settings key appears here as a value inside another string, and below as a key one level
  // down. Neither may be taken for the real top-level key.
  before["driftwell-archives-v1"] = nlohmann::json{{"state", {{"snapshots", nlohmann::json::array({{{"title", "driftwell-settings-v1"}}})}}}}.dump();
  before["nested"] = {{"driftwell-settings-v1", "not at the top"}};
  StartupLook look = dw::startup_look_from_store_text(store_with({{"theme", "light"}, {"trueBlackMode", true}}, before));
  EXPECT_EQ(look.theme, "light");
  EXPECT_TRUE(look.true_black);
}

TEST(StartupLook, AnythingMissingOrOddGivesTheDarkDefault) {
  // The cases go from no text at all, through a broken outer or inner document, to fields of the
  // wrong type and a null state.
  for (const std::string& text : {std::string(), std::string("{not json"), std::string("[]"), std::string("{\"driftwell-settings-v1\": 5}"),
                                  std::string("{\"driftwell-settings-v1\": \"{broken\"}"), store_with({{"theme", 3}, {"trueBlackMode", "yes"}}),
                                  store_with(nullptr)}) {
    StartupLook look = dw::startup_look_from_store_text(text);
    EXPECT_EQ(look.theme, "dark") << text;
    EXPECT_FALSE(look.true_black) << text;
  }
}

TEST(StartupLook, StopsReadingOnceTheSettingsAreFound) {
  // What follows the settings is never read: even a damaged tail leaves the look.
  std::string text = store_with({{"theme", "light"}});
  // The text ends with the closing brace, so inserting one character before the end puts the
  // damage inside the object, after the settings.
  text.insert(text.size() - 1, ",\n  \"later\": {{{{");
  EXPECT_EQ(dw::startup_look_from_store_text(text).theme, "light");
}

TEST(StartupLook, BackgroundFollowsThePageBase) {
  const Rgb dark{0x09, 0x09, 0x0b}, black{0, 0, 0}, white{0xff, 0xff, 0xff};
  // The second argument says whether the system prefers dark. It matters only for the "system"
  // theme.
  EXPECT_EQ(dw::look_background({"dark", false}, false), dark);
  EXPECT_EQ(dw::look_background({"dark", true}, false), black);
  EXPECT_EQ(dw::look_background({"light", true}, true), white);  // true black is a dark-only look
  EXPECT_EQ(dw::look_background({"system", false}, true), dark);
  EXPECT_EQ(dw::look_background({"system", false}, false), white);
  EXPECT_EQ(dw::look_background({"sepia", false}, true), white);  // unknown values are light, as in the page
}

TEST(StartupLook, ReadsTheFileAndAMissingFileGivesTheDefault) {
  fs::path dir = dw::test_support::fresh_test_folder("dw-look-");
  // The fixture file has not been written yet, so this reads a missing file.
  EXPECT_EQ(dw::startup_look_from_store_file((dir / "app-data.json").string()).theme, "dark");
  fs::create_directories(dir);
  dw::test_support::write_file(dir / "app-data.json", store_with({{"theme", "light"}}));
  EXPECT_EQ(dw::startup_look_from_store_file((dir / "app-data.json").string()).theme, "light");
  fs::remove_all(dir);
}

TEST(StartupLook, ScriptCarriesTheLookAsData) {
  std::string script = dw::startup_look_script({"x\"</script>", true});
  // The quote in the theme must arrive escaped, or it would end the string early and the rest
  // would run as script.
  EXPECT_NE(script.find("\"theme\":\"x\\\"</script>\""), std::string::npos);
  EXPECT_NE(script.find("\"trueBlackMode\":true"), std::string::npos);
  EXPECT_NE(script.find("__DW_START_LOOK__"), std::string::npos);
}
