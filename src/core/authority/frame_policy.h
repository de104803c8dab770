// Which documents may show in a frame of our page: PDFs only, either straight
// from a media host the configuration names, from an object URL our own page
// made, or from a data: URL of the PDF type (a relayed file: the page writes
// its bytes out as one, since an object URL never loads in a frame here). The web view's navigation policy asks twice: when
// a navigation starts, and when its response arrives (only then is it known
// whether the load is the main view's and what it holds).
#pragma once

#include <span>
#include <string_view>

namespace dw::authority {

struct FrameSources {
  std::span<const std::string_view> origins;  // "http://host[:port]", as in the policy's frame-src
  std::string_view app_origin;                // "driftwell://localhost"
};

// Whether uri is a PDF frame source: a URL on one of the origins (no user
// name or password), a blob: URL of our origin, or a data: URL whose type is
// application/pdf.
bool is_frame_source(std::string_view uri, const FrameSources& sources);

// A navigation that has just started, as far as the frame rule looks at it.
enum class FrameNavigation {
  NotAFrameSource,  // decided as before, by the main view's rules
  Admit,            // let it start; its response decides
};
// Link clicks and form submissions are the user's or the page's own
// navigations, never a frame loading its document: they keep the main view's
// rules (a link to a media host still goes to the system browser).
FrameNavigation frame_navigation(std::string_view uri, bool link_or_form, const FrameSources& sources);

enum class FrameResponse {
  NotAFrameSource,  // decided as before
  Show,             // a PDF in a frame of the page
  Refuse,           // the main view leaving the page, or not a PDF
};
// mime: the response's type, possibly with parameters and in any case.
FrameResponse frame_response(std::string_view uri, bool main_frame, std::string_view mime, const FrameSources& sources);

}  // namespace dw::authority
