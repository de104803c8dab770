/*
 * Reads typed values out of a call's JSON arguments and turns each failure into an ArgError that
 * names the key and the command. The typed readers go through find(), directly or by way of
 * required_value(), so a call with a bytes payload is refused in one place. Optional readers treat
 * null like an absent key; required ones report it as a wrong type.
 */
#include "core/ipc/args.h"

#include "core/ipc/errors.h"

namespace dw::ipc {

std::string describe_json(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_integer: return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // dump() adds the quotes and escapes the content.
    case nlohmann::json::value_t::string: return "string " + v.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "bytes";
  }
}

bool has_control_character(std::string_view text) {
  for (char c : text) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed, and UTF-8 text
    // would count as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

// Keeps a reference to the arguments, so the call must outlive this object.
Args::Args(const Call& call, std::string_view command)
    : args_(call.args), bytes_payload_(call.bytes.has_value()), command_(command) {}

Args::Args(const nlohmann::json& args, std::string_view command)
    : args_(args), bytes_payload_(false), command_(command) {}

void Args::fail(std::string_view key, std::string_view detail) const {
  throw ArgError(invalid_args(key, command_, detail));
}

void Args::type_error(std::string_view key, const nlohmann::json& found, std::string_view expected) const {
  fail(key, "invalid type: " + describe_json(found) + ", expected " + std::string(expected));
}

void Args::missing(std::string_view key) const {
  fail(key, "command " + command_ + " missing required key " + std::string(key));
}

const nlohmann::json* Args::find(std::string_view key) const {
  // Checked first, so that a bytes call gets this message and not one about a missing key.
  if (bytes_payload_)
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end()) return nullptr;
  // Points into the arguments and is valid only while they live unchanged.
  return &*it;
}

const nlohmann::json& Args::required_value(std::string_view key) const {
  const auto* v = find(key);
  // missing() throws, so the dereference below never sees null.
  if (!v) missing(key);
  return *v;
}

std::string Args::required_string(std::string_view key) const {
  const auto& v = required_value(key);
  if (!v.is_string()) type_error(key, v, "a string");
  return v.get<std::string>();
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  const auto* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) type_error(key, *v, "a string");
  return v->get<std::string>();
}

std::string Args::required_path(std::string_view key) const {
  std::string text = required_string(key);
  if (has_control_character(text)) fail(key, "control characters are not allowed");
  return text;
}

std::optional<std::string> Args::optional_path(std::string_view key) const {
  auto text = optional_string(key);
  if (text && has_control_character(*text)) fail(key, "control characters are not allowed");
  return text;
}

std::uint64_t Args::required_u64(std::string_view key) const {
  const auto& v = required_value(key);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // Covers non-negative values stored as signed, as happens when the JSON is built from a C++ int.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The range is tested before the cast, since converting a negative or too large double is
    // undefined. Below 2^53 a double holds whole numbers exactly: 5.0 gives 5, while 1.5 changes
    // in the round trip and falls through to the type error.
    if (d >= 0 && d < 9007199254740992.0 && d == static_cast<double>(static_cast<std::uint64_t>(d)))
      return static_cast<std::uint64_t>(d);
  }
  type_error(key, v, "u64");
}

std::optional<bool> Args::optional_bool(std::string_view key) const {
  const auto* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  // Nothing is converted: 0 and "true" are type errors.
  if (!v->is_boolean()) type_error(key, *v, "a boolean");
  return v->get<bool>();
}

}  // namespace dw::ipc
