// Frames of the page: PDFs of the media hosts, of our own object URLs and of
// data: URLs of the PDF type only; the main view never shows them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/authority/frame_policy.h"

namespace dw::authority {
namespace {

// Checks three decisions against one fixed set of frame sources. is_frame_source judges the URI
// alone; frame_navigation adds whether a link or form started the load; frame_response adds the
// main-view flag and the MIME type once an answer arrives. The latter two report NotAFrameSource
// for URIs outside the set, which leaves those to the rules that apply elsewhere, so a change to
// the source check shows up in all three tests.
constexpr std::array<std::string_view, 2> kOrigins = {"https://i.media.test", "http://127.0.0.1:28102"};
const FrameSources kSources{kOrigins, "driftwell://localhost"};

TEST(FramePolicy, FrameSourcesAreTheMediaHostsAndOurObjectUrls) {
  struct Case {
    std::string_view uri;
    bool source;
  };
  // Media hosts are compared as origins, not as text: upper case and a written-out :443 still
  // match, while another scheme, port or longer host name does not. For data: URLs the type is
  // what stands before the first ";" or ",", so "text/html;x=application/pdf" is HTML, and
  // "data:application/pdf" fails because it has no comma and thus no body.
  const Case cases[] = {
      {"https://i.media.test/g/1700000000001.pdf", true},
      {"https://I.MEDIA.TEST/g/1.pdf?x=1#page=2", true},
      {"https://i.media.test:443/g/1.pdf", true},
      {"http://127.0.0.1:28102/po/1.pdf", true},
      {"blob:driftwell://localhost/5b0c3d1e-0000-4000-8000-000000000000", true},
      // another port, scheme or host of the same name
      {"http://127.0.0.1:28103/po/1.pdf", false},
      {"http://i.media.test/g/1.pdf", false},
      {"https://i.media.test.evil.test/g/1.pdf", false},
      {"https://evil.test/?https://i.media.test/", false},
      // credentials could hide another host from a reader
      {"https://user@i.media.test/g/1.pdf", false},
      // object URLs of another origin, or naming ours only as a prefix
      {"blob:https://i.media.test/5b0c3d1e", false},
      {"blob:driftwell://localhost.evil/5b0c3d1e", false},
      {"blob:driftwell://localhost", false},
      {"blob:driftwell://localhost/", false},
      {"driftwell://localhost/index.html", false},
      // data: URLs: their declared type is what loads, so only the PDF type
      {"data:application/pdf;base64,JVBERi0=", true},
      {"DATA:Application/PDF;base64,JVBERi0=", true},
      {"data:application/pdf,%25PDF-1.4", true},
      {"data:text/html,<script>parent.postMessage(1,'*')</script>", false},
      {"data:text/html;x=application/pdf,<p>", false},
      {"data:application/pdfx;base64,JVBERi0=", false},
      {"data:,application/pdf", false},
      {"data:application/pdf", false},
      {"data:", false},
      {"about:blank", false},
      {"", false},
  };
  // The URI is streamed into the message because the loop has no trace, and a failure would
  // otherwise not tell which row it came from.
  for (const Case& c : cases) EXPECT_EQ(is_frame_source(c.uri, kSources), c.source) << c.uri;
}

TEST(FramePolicy, NavigationsToFrameSourcesStartUnlessLinkOrForm) {
  // The second argument says that a link or form started the navigation. The same URI is admitted
  // with false and left to the other rules with true, so the flag outweighs a matching source.
  EXPECT_EQ(frame_navigation("https://i.media.test/g/1.pdf", false, kSources), FrameNavigation::Admit);
  EXPECT_EQ(frame_navigation("blob:driftwell://localhost/abc", false, kSources), FrameNavigation::Admit);
  // A clicked link keeps the main view's rules: the system browser, or a page file download.
  EXPECT_EQ(frame_navigation("https://i.media.test/g/1.pdf", true, kSources), FrameNavigation::NotAFrameSource);
  EXPECT_EQ(frame_navigation("blob:driftwell://localhost/abc", true, kSources), FrameNavigation::NotAFrameSource);
  EXPECT_EQ(frame_navigation("data:application/pdf;base64,JVBERi0=", false, kSources), FrameNavigation::Admit);
  EXPECT_EQ(frame_navigation("data:application/pdf;base64,JVBERi0=", true, kSources), FrameNavigation::NotAFrameSource);
  // A URI outside the sources gets the same answer as a link: this function either admits or steps
  // aside, and has no verdict of its own for refusing.
  EXPECT_EQ(frame_navigation("data:text/html,<p>", false, kSources), FrameNavigation::NotAFrameSource);
  EXPECT_EQ(frame_navigation("https://elsewhere.test/1.pdf", false, kSources), FrameNavigation::NotAFrameSource);
}

TEST(FramePolicy, ResponsesShowOnlyPdfsAndNeverInTheMainView) {
  struct Case {
    // "what" is only the failure message; the other fields up to the verdict are the arguments of
    // frame_response.
    std::string_view what, uri;
    bool main_frame;
    std::string_view mime;
    FrameResponse verdict;
  };
  // The source is decided first: a PDF from elsewhere.test and our own page both give
  // NotAFrameSource, whatever their type or view. For a frame source, Show needs both a frame and
  // the PDF type, and failing either one gives Refuse. The type is compared without its parameters
  // and in any case, so "Application/PDF; charset=binary" passes, but as a whole word, so
  // "application/pdfx" and an empty type do not.
  const Case cases[] = {
      {"a media host's PDF in a frame", "https://i.media.test/g/1.pdf", false, "application/pdf", FrameResponse::Show},
      {"our object URL's PDF in a frame", "blob:driftwell://localhost/abc", false, "application/pdf", FrameResponse::Show},
      {"type in any case, with parameters", "https://i.media.test/g/1.pdf", false, "Application/PDF; charset=binary",
       FrameResponse::Show},
      {"the main view led to a media host", "https://i.media.test/g/1.pdf", true, "application/pdf", FrameResponse::Refuse},
      {"the main view led to our object URL", "blob:driftwell://localhost/abc", true, "application/pdf",
       FrameResponse::Refuse},
      {"a relayed PDF's bytes in a frame", "data:application/pdf;base64,JVBERi0=", false, "application/pdf",
       FrameResponse::Show},
      {"the main view led to a data: PDF", "data:application/pdf;base64,JVBERi0=", true, "application/pdf",
       FrameResponse::Refuse},
      {"a page served under a PDF's name", "https://i.media.test/g/1.pdf", false, "text/html", FrameResponse::Refuse},
      {"an object URL holding a page", "blob:driftwell://localhost/abc", false, "text/html", FrameResponse::Refuse},
      {"a picture", "https://i.media.test/g/1.jpg", false, "image/jpeg", FrameResponse::Refuse},
      {"no type", "https://i.media.test/g/1.pdf", false, "", FrameResponse::Refuse},
      {"a look-alike type", "https://i.media.test/g/1.pdf", false, "application/pdfx", FrameResponse::Refuse},
      {"our own page is not a frame source", "driftwell://localhost/", true, "text/html", FrameResponse::NotAFrameSource},
      {"another host keeps the default", "https://elsewhere.test/1.pdf", false, "application/pdf",
       FrameResponse::NotAFrameSource},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_response(c.uri, c.main_frame, c.mime, kSources), c.verdict) << c.what;
}

}  // namespace
}  // namespace dw::authority
