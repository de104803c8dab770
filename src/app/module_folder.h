// The folder of the web view's extension modules. WebKit loads every module
// in it into the web process, so it is used only when nobody but its owner
// (the user, or root for a system-wide install) can change what is in it.
#pragma once

#include <string>

namespace dw {

// The folder name beside the executable, and below an install prefix.
inline constexpr const char* kModuleFolderBeside = "web-extensions";
inline constexpr const char* kModuleFolderInstalled = "../lib/driftwell/web-extensions";

// The first existing candidate for an executable in `exe_dir`: "web-extensions"
// beside it, else "../lib/driftwell/web-extensions" (an install under a
// prefix). Empty when neither exists.
std::string find_module_folder(const std::string& exe_dir);

// Why the folder must not be used ("" when it may): it must be a directory
// owned by the current user or root and not writable by group or others,
// and so must every file in it.
std::string module_folder_refusal(const std::string& folder);

}  // namespace dw
