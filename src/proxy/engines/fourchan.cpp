// 4chan: its answers are already the page's shape, so they go through as
// their bytes once the whole text has been read as JSON (the reader's bounds:
// size, nesting, strict grammar, UTF-8) and its outline checked.
#include "proxy/engines/detail.h"
#include "proxy/engines/text_encoding.h"

namespace dw::proxy::detail {

namespace {

Translation pass(std::string_view body) {
  const auto s = body;
  return Translation{valid_utf8(s) ? std::string(s) : repair_utf8(s), std::nullopt};
}

Translation not_shape(const SiteContext& site, const char* what) {
  return Translation{{}, fail(FailureKind::shape, std::string(source_name(site.source)) + " sent " + what + ".")};
}

}  // namespace

Translation fourchan_boards(const SiteContext& site, const Answer& a) {
  auto parsed = parse_json(site, a.body);
  if (auto* f = std::get_if<Failure>(&parsed)) return Translation{{}, std::move(*f)};
  const JsonValue doc = std::get<JsonDoc>(parsed).root();
  if (!array(doc, "boards")) return not_shape(site, "a board list without boards");
  return pass(a.body);
}

Translation fourchan_catalog(const SiteContext& site, const Request&, const Answer& a) {
  auto parsed = parse_json(site, a.body);
  if (auto* f = std::get_if<Failure>(&parsed)) return Translation{{}, std::move(*f)};
  const JsonValue doc = std::get<JsonDoc>(parsed).root();
  if (!doc.is_array()) return not_shape(site, "a catalog that is not a list of pages");
  for (const JsonValue page : doc) {
    if (!array(page, "threads")) return not_shape(site, "a catalog page without threads");
  }
  return pass(a.body);
}

Translation fourchan_thread(const SiteContext& site, const Request&, const Answer& a) {
  auto parsed = parse_json(site, a.body);
  if (auto* f = std::get_if<Failure>(&parsed)) return Translation{{}, std::move(*f)};
  const JsonValue doc = std::get<JsonDoc>(parsed).root();
  const auto posts = array(doc, "posts");
  if (!posts || posts->empty() || !post_number((*posts)[0], "no")) return not_shape(site, "a thread without posts");
  return pass(a.body);
}

}  // namespace dw::proxy::detail
