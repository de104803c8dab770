/*
 * Finds the stored theme settings in the store file's text and turns them into a background colour
 * and a script for the page. The text is parsed twice: SettingsFinder scans the outer JSON for one
 * string, and that string is then parsed as JSON of its own. Whatever fails on the way leaves the
 * StartupLook defaults in place. look_background and the script each decide between dark and
 * light, one here and one in the page, so a change to that rule must be made in both.
 */
#include "app/startup_look.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace dw {

namespace {

constexpr const char* kSettingsKey = "driftwell-settings-v1";

// Walks the store file's events without building it, keeps the text stored
// under the settings key at the top level, and stops there.
class SettingsFinder : public nlohmann::json::json_sax_t {
 public:
  std::string found;
  bool have = false;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool string(string_t& s) override {
    // Depth 1 is inside the outermost object, so the same key in a nested object is ignored. The
    // first string stored under the key wins.
    if (depth_ == 1 && wanted_) {
      found = s;
      have = true;
      return false;  // found: stop reading
    }
    return value();
  }
  bool start_object(std::size_t) override {
    // Clearing the flag keeps a string inside a container under the settings key from being taken
    // as the settings.
    wanted_ = false;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    wanted_ = false;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    wanted_ = depth_ == 1 && k == kSettingsKey;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

 private:
  bool value() {
    wanted_ = false;
    return true;
  }
  int depth_ = 0;
  // True only between the settings key and the value that follows it.
  bool wanted_ = false;
};

}  // namespace

StartupLook startup_look_from_store_text(const std::string& store_text) {
  StartupLook look;
  SettingsFinder finder;
  // The result is ignored because stopping early also makes sax_parse answer false; finder.have
  // tells the cases apart. Settings found before a damaged part of the file are therefore still
  // used.
  nlohmann::json::sax_parse(store_text, &finder, nlohmann::json::input_format_t::json, false);
  if (!finder.have) return look;
  // The stored value is the settings envelope as text: {"state": {...}, "version": 0}.
  nlohmann::json envelope = nlohmann::json::parse(finder.found, nullptr, false);
  // With exceptions turned off, a failed parse gives a discarded value, which is not an object and
  // ends here.
  if (!envelope.is_object()) return look;
  auto state = envelope.find("state");
  if (state == envelope.end() || !state->is_object()) return look;
  // Each setting is checked by itself, so a theme of the wrong type keeps "dark" while a valid
  // trueBlackMode still applies.
  if (auto theme = state->find("theme"); theme != state->end() && theme->is_string()) look.theme = theme->get<std::string>();
  if (auto black = state->find("trueBlackMode"); black != state->end() && black->is_boolean()) look.true_black = black->get<bool>();
  return look;
}

StartupLook startup_look_from_store_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return startup_look_from_store_text(text);
}

bool look_is_dark(const StartupLook& look, bool system_prefers_dark) {
  return look.theme == "system" ? system_prefers_dark : look.theme == "dark";
}

Rgb look_background(const StartupLook& look, bool system_prefers_dark) {
  if (!look_is_dark(look, system_prefers_dark)) return {0xff, 0xff, 0xff};
  if (look.true_black) return {0, 0, 0};
  return {0x09, 0x09, 0x0b};
}

std::string startup_look_script(const StartupLook& look) {
  // dump() writes the look as a JavaScript object literal, such as
  // {"theme":"dark","trueBlackMode":false}, and escapes quotes within the theme text.
  nlohmann::json value = {{"theme", look.theme}, {"trueBlackMode", look.true_black}};
  return "(function(){var look=" + value.dump() +
         ";Object.defineProperty(window,'__DW_START_LOOK__',{value:Object.freeze(look)});"
         "var dark=look.theme==='system'?!!(window.matchMedia&&window.matchMedia('(prefers-color-scheme: dark)').matches):look.theme==='dark';"
         "var root=document.documentElement;if(!root)return;"
         "root.classList.toggle('dark',dark);root.classList.toggle('true-black',look.trueBlackMode);"
         "root.style.colorScheme=dark?'dark':'light';})();";
}

}  // namespace dw
