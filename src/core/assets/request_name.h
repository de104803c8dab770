// From a request URL of the web view to the name it asks for, and from a name
// to the key of the embedded table.
#pragma once

#include <string>
#include <string_view>

namespace dw::assets {

// The path after "<scheme>://<host>" of the app's origin, cut at the first "?"
// or "#", with one trailing "/" removed, percent escapes decoded and read as
// UTF-8. An empty path gives "index.html"; otherwise one leading "/" is
// removed. A URL of any other origin has the empty path.
std::string request_name(std::string_view url, std::string_view app_origin);

// "/" followed by the name's components ("/" or "\" between them), with empty
// and "." components dropped. ".." stays as it is: nothing is resolved.
std::string name_to_key(std::string_view name);

}  // namespace dw::assets
