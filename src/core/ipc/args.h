// Reads the named arguments of a call. Every failure throws ArgError whose
// text is the channel's "invalid args `<key>` for command `<command>`: ...".
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ipc/call.h"

namespace dw::ipc {

class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command's own failure, answered with its text as it stands.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a JSON value is named in type errors: "integer `5`", "string \"x\"",
// "boolean `true`", "floating point `1.5`", "null", "sequence", "map".
std::string describe_json(const nlohmann::json& value);

// True when the text holds a control character (U+0000..U+001F or U+007F).
bool has_control_character(std::string_view text);

class Args {
 public:
  // `command` is the name used in error texts (the command without its service).
  Args(const Call& call, std::string_view command);
  // Arguments that did not come straight from a call (a decoded frame).
  Args(const nlohmann::json& args, std::string_view command);

  // The value under key; nothing when the key is absent (or the arguments are
  // no object). Throws only for a bytes payload.
  const nlohmann::json* find(std::string_view key) const;

  std::string required_string(std::string_view key) const;
  // Absent or null: nothing.
  std::optional<std::string> optional_string(std::string_view key) const;
  // Paths, file names and URLs: strings without control characters (NUL
  // included), so every check and every system call sees the same bytes.
  std::string required_path(std::string_view key) const;
  std::optional<std::string> optional_path(std::string_view key) const;
  std::uint64_t required_u64(std::string_view key) const;
  std::optional<bool> optional_bool(std::string_view key) const;
  // Any JSON value; absent counts as missing.
  const nlohmann::json& required_value(std::string_view key) const;

  [[noreturn]] void fail(std::string_view key, std::string_view detail) const;
  [[noreturn]] void type_error(std::string_view key, const nlohmann::json& found, std::string_view expected) const;
  [[noreturn]] void missing(std::string_view key) const;

  const std::string& command() const { return command_; }

 private:
  const nlohmann::json& args_;
  bool bytes_payload_;
  std::string command_;
};

}  // namespace dw::ipc
