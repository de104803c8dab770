// Files the page saves itself (exports, backups): a download of a blob: or
// data: URL that our own page made. The web view writes each into a private
// temporary file in the Downloads folder; when it is complete the file takes
// its name there without ever replacing a file ("name (1).ext" and so on),
// and the page is told where it went or why it failed.
#pragma once

#include <string>
#include <string_view>

namespace dw {

inline constexpr std::string_view kPageFileSavedEvent = "page-files://saved";
inline constexpr std::string_view kPageFileFailedEvent = "page-files://failed";

// Whether the page may save this URL: a blob: URL of our origin or a data: URL.
bool is_page_file_url(std::string_view url, std::string_view app_origin);

// The name a saved file gets from the name the page suggested: one path
// segment (separators become "_"), no control characters, no leading dots or
// surrounding blanks, at most 200 bytes (whole characters, the extension
// kept); "download" when nothing is left.
std::string page_file_name(std::string_view suggested);

// Makes an empty private temporary file in folder (created when missing).
// Answers its path, or an empty path with error set.
std::string reserve_page_file(const std::string& folder, std::string& error);

struct SavedPageFile {
  std::string path;   // where the file now is
  std::string error;  // empty on success
};

// Gives the finished temporary file its name in folder, never replacing one.
SavedPageFile place_page_file(const std::string& temp_path, const std::string& folder, const std::string& name);

}  // namespace dw
