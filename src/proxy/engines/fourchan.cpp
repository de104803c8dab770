// 4chan: its answers are already the page's shape, so they go through as
// their bytes once the whole text has been read as JSON (the reader's bounds:
// size, nesting, strict grammar, UTF-8) and its outline checked.
#include "proxy/engines/detail.h"
#include "proxy/engines/text_encoding.h"

namespace dw::proxy::detail {

namespace {

// The reader has checked every string's bytes, and all else is ASCII: only
// a text it had to repair is sent repaired.
Translation pass(const JsonDoc& doc, std::string_view body) {
  if (doc.repaired_text()) return Translation{repair_utf8(body), std::nullopt};
  return Translation{{}, std::nullopt, true};
}

Translation not_shape(const SiteContext& site, const char* what) {
  return Translation{{}, fail(FailureKind::shape, std::string(source_name(site.source)) + " sent " + what + ".")};
}

}  // namespace

Translation fourchan_boards(const SiteContext& site, const Answer& a) {
  auto parsed = parse_json(site, a.body);
  if (auto* f = std::get_if<Failure>(&parsed)) return Translation{{}, std::move(*f)};
  const JsonDoc& read = std::get<JsonDoc>(parsed);
  const JsonValue doc = read.root();
  if (!array(doc, "boards")) return not_shape(site, "a board list without boards");
  return pass(read, a.body);
}

Translation fourchan_catalog(const SiteContext& site, const Request&, const Answer& a) {
  auto parsed = parse_json(site, a.body);
  if (auto* f = std::get_if<Failure>(&parsed)) return Translation{{}, std::move(*f)};
  const JsonDoc& read = std::get<JsonDoc>(parsed);
  const JsonValue doc = read.root();
  if (!doc.is_array()) return not_shape(site, "a catalog that is not a list of pages");
  for (const JsonValue page : doc) {
    if (!array(page, "threads")) return not_shape(site, "a catalog page without threads");
  }
  return pass(read, a.body);
}

Translation fourchan_thread(const SiteContext& site, const Request&, const Answer& a) {
  auto parsed = parse_json(site, a.body);
  if (auto* f = std::get_if<Failure>(&parsed)) return Translation{{}, std::move(*f)};
  const JsonDoc& read = std::get<JsonDoc>(parsed);
  const JsonValue doc = read.root();
  const auto posts = array(doc, "posts");
  if (!posts || posts->empty() || !post_number((*posts)[0], "no")) return not_shape(site, "a thread without posts");
  return pass(read, a.body);
}

}  // namespace dw::proxy::detail
