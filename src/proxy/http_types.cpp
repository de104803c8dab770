/*
 * Looks up and adds headers in a plain ordered list of pairs, resting on one comparison that folds
 * ASCII letters only.
 */
#include "proxy/http_types.h"

namespace dw::proxy {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The result points into `headers` itself, so it holds only until that list is changed or
// destroyed.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers)
    if (equals_ignoring_case(n, name)) return &v;
  return nullptr;
}

bool has_header(const Headers& headers, std::string_view name) { return find_header(headers, name) != nullptr; }

void add_if_absent(Headers& headers, std::string_view name, std::string_view value) {
  if (!has_header(headers, name)) headers.emplace_back(std::string(name), std::string(value));
}

}  // namespace dw::proxy
