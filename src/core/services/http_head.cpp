/*
 * Turns a response head into the page's JSON; headers become two-element arrays in list order, so
 * repeated names survive, and Latin-1 text becomes UTF-8 for JSON.
 */
#include "core/services/http_head.h"

#include "core/services/header_text.h"

namespace dw::services {

nlohmann::json head_json(const HttpResponseHead& h, std::uint64_t rid) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [k, v] : h.headers) headers.push_back({latin1_to_utf8(k), latin1_to_utf8(v)});
  return {{"status", h.status},
          {"statusText", latin1_to_utf8(h.status_text)},
          {"url", h.url},
          {"headers", std::move(headers)},
          {"rid", rid}};
}

}  // namespace dw::services
