/*
 * Applies the frame rule at two moments of a load. is_frame_source judges the URL alone, and both
 * entry points start from it. frame_navigation lets a matching load begin, and frame_response then
 * also demands a subframe and a PDF type.
 */
#include "core/authority/frame_policy.h"

#include <string>

#include "core/authority/url.h"

namespace dw::authority {

namespace {

std::string origin_of(const Url& url) {
  std::string origin = url.scheme() + "://" + url.host();
  // The result is compared as an exact string, so a configured origin must be spelled the same
  // way, including whether a port is written.
  if (auto port = url.explicit_port()) origin += ":" + std::to_string(*port);
  return origin;
}

bool is_our_object_url(std::string_view uri, std::string_view app_origin) {
  if (!uri.starts_with("blob:")) return false;
  const std::string_view rest = uri.substr(5);
  return rest.size() > app_origin.size() + 1 && rest.starts_with(app_origin) && rest[app_origin.size()] == '/';
}

bool is_pdf(std::string_view mime) {
  // Parameters and the blanks before them are cut, so "Application/PDF ; x=1" is compared as
  // "Application/PDF".
  const std::size_t semi = mime.find(';');
  if (semi != std::string_view::npos) mime = mime.substr(0, semi);
  while (!mime.empty() && (mime.back() == ' ' || mime.back() == '\t')) mime.remove_suffix(1);
  constexpr std::string_view kPdf = "application/pdf";
  // Equal length is required first, so "application/pdfx" fails and the loop cannot run past the
  // end.
  if (mime.size() != kPdf.size()) return false;
  for (std::size_t i = 0; i < kPdf.size(); ++i) {
    char c = mime[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPdf[i]) return false;
  }
  return true;
}

// A data: URL's type is the response's type: one that names a PDF can only
// load as a PDF, so the type alone decides (a relayed file the page wrote out).
bool is_pdf_data_url(std::string_view uri) {
  constexpr std::string_view kData = "data:";
  if (uri.size() < kData.size()) return false;
  for (std::size_t i = 0; i < kData.size(); ++i) {
    char c = uri[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kData[i]) return false;
  }
  const std::string_view rest = uri.substr(kData.size());
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return false;
  // In "data:application/pdf;base64,AAAA" the part passed on is "application/pdf;base64", and
  // is_pdf drops the rest from ";". An empty type, as in "data:,x", is not a PDF.
  return is_pdf(rest.substr(0, comma));
}

}  // namespace

bool is_frame_source(std::string_view uri, const FrameSources& sources) {
  // These two forms are tested before parsing because the http and https check below would turn
  // them away.
  if (is_our_object_url(uri, sources.app_origin) || is_pdf_data_url(uri)) return true;
  const UrlParse parsed = Url::parse(uri);
  if (!parsed || !parsed.url->is_special() || parsed.url->has_userinfo()) return false;
  const Url& url = *parsed.url;
  if (url.scheme() != "http" && url.scheme() != "https") return false;
  const std::string origin = origin_of(url);
  for (std::string_view allowed : sources.origins)
    if (allowed == origin) return true;
  return false;
}

FrameNavigation frame_navigation(std::string_view uri, bool link_or_form, const FrameSources& sources) {
  if (link_or_form || !is_frame_source(uri, sources)) return FrameNavigation::NotAFrameSource;
  return FrameNavigation::Admit;
}

FrameResponse frame_response(std::string_view uri, bool main_frame, std::string_view mime, const FrameSources& sources) {
  if (!is_frame_source(uri, sources)) return FrameResponse::NotAFrameSource;
  // The main frame is refused even for a PDF, since showing it there would replace the page. The
  // type is checked for blob: and data: sources too.
  if (main_frame || !is_pdf(mime)) return FrameResponse::Refuse;
  return FrameResponse::Show;
}

}  // namespace dw::authority
