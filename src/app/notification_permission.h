// The user's answer to the page asking to show desktop notifications, kept in
// the host's data folder ("notification-permission.json") so the page is not
// asked again on every start. The record only ever speaks for our own origin:
// an answer for any other origin is neither stored nor read back.
#pragma once

#include <string>
#include <string_view>

namespace dw {

inline constexpr const char* kNotificationPermissionFile = "notification-permission.json";

enum class NotificationPermission { Unknown, Granted, Denied };

// Whether origin (as the web view writes it: "scheme://host[:port]") is the app's own.
bool is_app_notification_origin(std::string_view origin, std::string_view app_origin);

// The remembered answer for app_origin: Unknown when there is no record, it
// does not parse, or it names another origin.
NotificationPermission read_notification_permission(const std::string& record_path, std::string_view app_origin);

// Saves the answer for origin atomically (the folder is made when missing).
// Refuses an origin other than the app's own and the Unknown answer. Empty on
// success, else the reason.
std::string remember_notification_permission(const std::string& record_path, std::string_view origin,
                                             std::string_view app_origin, NotificationPermission answer);

// A notification's body as the notification service takes it: servers that
// read markup in bodies ("body-markup") get the text with &, < and > escaped,
// so a saved pattern such as "a<b>c" shows as typed.
std::string notification_body_text(std::string_view body, bool server_reads_markup);

}  // namespace dw
