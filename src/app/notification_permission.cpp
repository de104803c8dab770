/*
 * Keeps the answer about notifications as a small JSON record and prepares notification text.
 * Writing and reading both pass through is_app_notification_origin, so a record made under another
 * origin reads as Unknown. Neither reports trouble with the file by throwing on purpose: reading
 * falls back to Unknown, and saving returns the reason as text.
 */
#include "app/notification_permission.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/services/store_file.h"

namespace dw {
namespace fs = std::filesystem;

namespace {

constexpr const char* kGranted = "granted";
constexpr const char* kDenied = "denied";

// Far more than a record of one origin ever takes; a bigger file is not ours.
constexpr std::uintmax_t kMaxRecordBytes = 4096;

}  // namespace

bool is_app_notification_origin(std::string_view origin, std::string_view app_origin) {
  // Without the first test an empty origin would match an app origin that is not set.
  return !app_origin.empty() && origin == app_origin;
}

NotificationPermission read_notification_permission(const std::string& record_path, std::string_view app_origin) {
  std::error_code ec;
  const auto size = fs::file_size(record_path, ec);
  // Tested before reading, so an oversized file is never loaded; a missing one sets ec and ends
  // here too.
  if (ec || size > kMaxRecordBytes) return NotificationPermission::Unknown;
  std::ifstream in(record_path, std::ios::binary);
  if (!in) return NotificationPermission::Unknown;
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // With exceptions off, malformed text gives a discarded value, which the object test below turns
  // away along with arrays and plain values.
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  if (!record.is_object()) return NotificationPermission::Unknown;
  const auto origin = record.find("origin");
  const auto permission = record.find("permission");
  // The types are tested before get is called, because get throws on a value that is not a string.
  if (origin == record.end() || !origin->is_string() || permission == record.end() || !permission->is_string())
    return NotificationPermission::Unknown;
  if (!is_app_notification_origin(origin->get<std::string>(), app_origin)) return NotificationPermission::Unknown;
  const std::string answer = permission->get<std::string>();
  if (answer == kGranted) return NotificationPermission::Granted;
  if (answer == kDenied) return NotificationPermission::Denied;
  return NotificationPermission::Unknown;
}

std::string remember_notification_permission(const std::string& record_path, std::string_view origin,
                                             std::string_view app_origin, NotificationPermission answer) {
  if (!is_app_notification_origin(origin, app_origin)) return "not the app's origin: " + std::string(origin);
  if (answer == NotificationPermission::Unknown) return "no answer to remember";
  const nlohmann::json record = {{"origin", std::string(origin)},
                                 {"permission", answer == NotificationPermission::Granted ? kGranted : kDenied}};
  try {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the write that follows
    // runs into it.
    fs::create_directories(fs::path(record_path).parent_path(), ec);
    services::write_store_file_atomically(record_path, record.dump(2) + "\n");
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string notification_body_text(std::string_view body, bool server_reads_markup) {
  if (!server_reads_markup) return std::string(body);
  std::string out;
  out.reserve(body.size());
  // Each character is looked at once, so the & of an escape just written is not escaped again:
  // "a&b" becomes "a&amp;b".
  for (char c : body) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace dw
