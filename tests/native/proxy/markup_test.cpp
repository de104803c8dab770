/*
 * Checks how comment HTML from several imageboard engines is rewritten into one small set of tags,
 * with everything else dropped or escaped. A table pairs each input with its exact output, and one
 * parameterized test runs every row as if the comment stood in thread 2942 of board pnd. That
 * context decides whether a quote link stays in the page or leads elsewhere. Two further tests
 * cover plain text input and very large input, where the work must stay linear and the nesting
 * must not use up the stack.
 */
#include "proxy/engines/markup.h"

#include <gtest/gtest.h>

namespace dw::proxy {
namespace {

struct Case {
  const char* name;
  const char* in;
  const char* out;
  // When true, a line end in the source becomes a br; otherwise it is white space, so "a\nb" gives
  // "a b". Rows that leave it out get false.
  bool newline_breaks = false;
};

// Links depend on the context: /pnd/res/2942.html#6536 is in the same thread and shrinks to
// #p6536, while /pnd/res/100.html#101 becomes /pnd/thread/100#p101. Styles never nest in the
// output: an open one is closed before another style, a link or a br, and opened again if text
// follows.
const Case cases[] = {
    {"plain text stays", "hello world", "hello world"},
    {"entities pass, bare ampersand escaped", "a &amp; b & c &gt; &#39;x&#x27; &bogus", "a &amp; b &amp; c &gt; &#39;x&#x27; &amp;bogus"},
    {"br forms", "a<br>b<br/>c<BR />d", "a<br>b<br>c<br>d"},
    {"8kun body-line paragraphs", "<p class=\"body-line ltr \">one</p><p class=\"body-line empty \"></p><p class=\"body-line ltr \">two</p>",
     "one<br><br>two"},
    {"8kun quote line", "<p class=\"body-line ltr \">a</p><p class=\"body-line ltr quote\">&gt;paid shills</p>",
     "a<br><span class=\"quote\">&gt;paid shills</span>"},
    {"vichan quote link in this thread",
     "<a onclick=\"highlightReply('6536', event);\" href=\"/pnd/res/2942.html#6536\">&gt;&gt;6536</a>",
     "<a href=\"#p6536\" class=\"quotelink\">&gt;&gt;6536</a>"},
    {"quote link to another thread", "<a onclick=\"x()\" href=\"/pnd/res/100.html#101\">&gt;&gt;101</a>",
     "<a href=\"/pnd/thread/100#p101\" class=\"quotelink\">&gt;&gt;101</a>"},
    {"quote link to another board", "<a href=\"/g/res/100.html#101\">&gt;&gt;&gt;/g/101</a>",
     "<a href=\"/g/thread/100#p101\" class=\"quotelink\">&gt;&gt;&gt;/g/101</a>"},
    {"board link", "<a href=\"/tech/index.html\">&gt;&gt;&gt;/tech/</a>", "<a href=\"/tech\" class=\"quotelink\">&gt;&gt;&gt;/tech/</a>"},
    {"quote link to a board whose id is no ASCII word keeps its text",
     "<a href=\"/%CE%BB/res/100.html#101\">&gt;&gt;101</a>", "&gt;&gt;101"},
    {"LynxChan quoteLink", "<a class=\"quoteLink\" href=\"/pnd/res/2942.html#2950\">&gt;&gt;2950</a>",
     "<a href=\"#p2950\" class=\"quotelink\">&gt;&gt;2950</a>"},
    {"LynxChan classes", "<span class=\"greenText\">&gt;green</span> <span class=\"redText\">red</span> <span class=\"spoiler\">hid</span>",
     "<span class=\"quote\">&gt;green</span> <b>red</b> <s>hid</s>"},
    {"outside link keeps only its address", "<a href=\"https://example.com/?a=1&amp;b=2\" onclick=\"evil()\" target=\"_blank\">x</a>",
     "<a href=\"https://example.com/?a=1&amp;b=2\" rel=\"nofollow\">x</a>"},
    {"script address is no link", "<a href=\"javascript:alert(1)\">click</a>", "click"},
    {"unknown elements drop, their text stays", "<u>under</u> <font color=\"red\">red</font> <div style=\"x\">d</div>",
     "under red <br>d"},
    {"script content is dropped", "a<script>alert(1)</script>b<style>p{}</style>c", "abc"},
    {"stray angle brackets are escaped", "1 < 2 > 0 <3", "1 &lt; 2 &gt; 0 &lt;3"},
    {"an unclosed tag is text", "a <b", "a &lt;b"},
    {"comments dropped", "a<!-- hidden -->b", "ab"},
    {"nested styles flatten", "<span class=\"quote\">&gt;a <s>b</s> c</span>",
     "<span class=\"quote\">&gt;a </span><s>b</s><span class=\"quote\"> c</span>"},
    {"line break inside greentext closes it", "<span class=\"quote\">&gt;a<br>b</span>",
     "<span class=\"quote\">&gt;a</span><br><span class=\"quote\">b</span>"},
    {"link inside greentext stands outside it", "<span class=\"quote\">&gt;<a href=\"#p5\" class=\"quotelink\">&gt;&gt;5</a></span>",
     "<span class=\"quote\">&gt;</span><a href=\"#p5\" class=\"quotelink\">&gt;&gt;5</a>"},
    {"code keeps its line ends", "<pre class='code lang-c'>int a;\nint b;</pre>", "<pre class=\"prettyprint\">int a;<br>int b;</pre>"},
    {"newlines are white space in vichan markup", "a\nb", "a b"},
    {"LynxChan \\n line ends", "a\nb\r\nc", "a<br>b<br>c", true},
    {"LynxChan \\r<br> line ends", "a\r<br>\r<br>b", "a<br><br>b", true},
    {"futaba greentext", "<font color=\"#789922\">&gt;quote</font><br>text", "<span class=\"quote\">&gt;quote</span><br>text"},
    {"control characters dropped", "a\x01\x7f" "b", "ab"},
    {"attribute breaking quotes stay out", "<a href=\"https://x.test/\"\" onmouseover=\"y\">t</a>",
     "<a href=\"https://x.test/\" rel=\"nofollow\">t</a>"},
    {"unclosed anchor at the end", "<a href=\"/pnd/res/2942.html#7\">&gt;&gt;7", "<a href=\"#p7\" class=\"quotelink\">&gt;&gt;7</a>"},
};

// The body is empty because a row needs no setup. The rows run under the suite name Cases/Markup,
// apart from the plain tests named Markup.
class Markup : public ::testing::TestWithParam<Case> {};

TEST_P(Markup, Rewrites) {
  const Case& c = GetParam();
  // Changing the board or thread here changes what counts as a link within the thread, and with it
  // the expected output of the rows that use /pnd/res/2942.html.
  EXPECT_EQ(translate_comment(c.in, MarkupContext{"pnd", 2942, c.newline_breaks}), c.out);
}

// Names each test after its row, so "br forms" runs as br_forms. Names must stay distinct after
// this replacement, since GoogleTest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, Markup, ::testing::ValuesIn(cases), [](const auto& info) {
  std::string n;
  // The cast is needed because isalnum is undefined for a negative char, which a non-ASCII byte
  // can be.
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(Markup, PlainTextBecomesEscapedComment) {
  // The input is text and not markup, so "<b>" is shown as written instead of being dropped as a
  // tag. The pair \r\n gives one br, not two.
  EXPECT_EQ(plain_comment("a <b> & \"c\"\r\nd"), "a &lt;b&gt; &amp; &quot;c&quot;<br>d");
}

TEST(Markup, ManyOpenTagsStayLinear) {
  // 200k unclosed elements and 200k "<" without ">": one pass each, bounded stack.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<span class=\"quote\">";
  deep += "x";
  // Equal styles collapse into a single span, opened when the first text arrives and closed at the
  // end although the input never closes it.
  EXPECT_EQ(translate_comment(deep, MarkupContext{}), "<span class=\"quote\">x</span>");
  std::string lt(200000, '<');
  const std::string out = translate_comment(lt, MarkupContext{});
  // Each "<" becomes the four characters of "&lt;", so 200000 of them give 800000. Searching the
  // rest of the text for ">" anew at each one would take quadratic time.
  EXPECT_EQ(out.size(), 200000u * 4);
}

}  // namespace
}  // namespace dw::proxy
