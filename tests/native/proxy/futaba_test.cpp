// 2chan: its Shift_JIS pages and its JSON replies.
#include <iconv.h>

#include "proxy/engines/text_encoding.h"
#include "support.h"

namespace dw::proxy::testing {
namespace {

using nlohmann::json;

// Fixtures are written in UTF-8 and turned into CP932 bytes here, so the adapter has to decode
// them as it would a real page.
std::string to_cp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // CP932 needs at most two bytes for a character and UTF-8 at least one, so twice the input size
  // holds the result. "無念" is 6 bytes of UTF-8 and 4 of CP932, in a buffer of 28.
  std::string out(utf8.size() * 2 + 16, '\0');
  // iconv takes a non-const input pointer, though it only moves the pointer and leaves the text as
  // it is.
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size(), out_left = out.size();
  char* o = out.data();
  iconv(cd, &in, &in_left, &o, &out_left);
  iconv_close(cd);
  // iconv has counted out_left down to the unused room, so for "無念" 28 - 24 leaves the 4 bytes
  // written. Without the cut, the trailing NULs would become part of the page.
  out.resize(out.size() - out_left);
  return out;
}

// A thread page laid out as 2chan writes it.
const std::string page_utf8 = R"(<html><head><meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS"><title>二次元裏＠ふたば</title></head><body>
<div class="thre" data-res="1234567">
画像ファイル名：<a href="/b/src/1717000000000.jpg" target="_blank">1717000000000.jpg</a>-(123456 B)
<a href="/b/src/1717000000000.jpg" target="_blank"><img src="/b/thumb/1717000000000s.jpg" border="0" align="left" width="250" height="188" hspace="20" alt="123456 B"></a>
<input type="checkbox" name="1234567" value="delete" id="delcheck1234567"><span class="csb">無念</span>Name <span class="cnm">としあき</span> <span class="cnw">24/05/30(木)01:02:03 ID:AbCd1234</span><span class="cno">No.1234567</span>
<blockquote><font color="#789922">&gt;引用</font><br>本文です &amp; <a href="http://example.com/" target="_blank">link</a><script>x()</script></blockquote>
<table border="0"><tr><td class="rtd"><span class="rsc">1</span><span class="cnw">24/05/30(木)01:05:00</span><span class="cno">No.1234568</span><blockquote>レス</blockquote></td></tr></table>
</div></body></html>)";

// The higher number stands first, so a translation that kept the order of the text would fail the
// checks on p[1] and p[2]. 1234570 has no file: its ext, src and tim are empty strings, not absent
// keys.
const std::string replies_json = R"({"die":"","dielong":"Sat, 01 Jun 2024 00:00:00 GMT","dispname":1,"maxres":"","nowtime":1717000000,"old":0,
  "res":{"1234570":{"com":"二番目","del":"","email":"","ext":"","fsize":0,"h":0,"host":"","id":"","name":"としあき","now":"24/05/30(木)01:06:00","rsc":2,"src":"","sub":"無念","thumb":"","tim":"","w":0},
         "1234568":{"com":"<font color=\"#789922\">&gt;引用</font><br>レス","del":"","email":"","ext":".png","fsize":2048,"h":600,"host":"","id":"ID:Xy","name":"としあき","now":"24/05/30(木)01:05:00","rsc":1,"src":"/b/src/1717000100000.png","sub":"","thumb":"/b/thumb/1717000100000s.jpg","tim":"1717000100000","w":800}},
  "sd":{}})";

// Answers are matched by position: the HTML page first, the JSON replies second. Only the page's
// status can be varied; the replies answer 200.
Translation thread_of(const std::string& page, const std::string& replies, const std::string& board = "b",
                      std::uint64_t no = 1234567, int page_status = 200) {
  const Answer answers[2] = {{page_status, page, "text/html"}, {200, replies, "application/json"}};
  return translate(site(Source::twochan), thread(board, no), answers);
}

TEST(Futaba, ThreadFromPageAndReplies) {
  const json j = ok_json(thread_of(to_cp932(page_utf8), replies_json));
  const auto& p = j["posts"];
  // The opening post comes from the page and two replies from the JSON. The page also shows
  // 1234568 in a table row, and that copy must not add a fourth post.
  ASSERT_EQ(p.size(), 3u);
  const auto& op = p[0];
  EXPECT_EQ(op["no"], 1234567);
  // The subject comes from the csb span, the name from cnm. The id is cut out of the cnw text,
  // where it follows the date as "ID:AbCd1234".
  EXPECT_EQ(op["sub"], "無念");
  EXPECT_EQ(op["name"], "としあき");
  EXPECT_EQ(op["id"], "AbCd1234");
  EXPECT_EQ(op["time"], 1716998523);  // 2024-05-30 01:02:03 in Japan, 16:02:03 UTC the day before
  // The coloured font becomes a quote span, the link loses its target and gains rel="nofollow",
  // and the script goes together with its content.
  EXPECT_EQ(op["com"], "<span class=\"quote\">&gt;引用</span><br>本文です &amp; <a href=\"http://example.com/\" rel=\"nofollow\">link</a>");
  EXPECT_EQ(op["ext"], ".jpg");
  EXPECT_EQ(op["fsize"], 123456);
  EXPECT_EQ(op["tn_w"], 250);
  // The page's path /b/src/... is kept whole behind the proxy prefix and the server name, here
  // "may" for board "b".
  EXPECT_EQ(op["archive_file_url"], "https://proxy.test/api/img/2chan/may/b/src/1717000000000.jpg");
  EXPECT_EQ(op["archive_thumb_url"], "https://proxy.test/api/img/2chan/may/b/thumb/1717000000000s.jpg");
  EXPECT_EQ(op["replies"], 2);
  // Only the file of reply 1234568 counts; the opening post's own image is not included.
  EXPECT_EQ(op["images"], 1);
  // Replies in number order, from the JSON answer.
  EXPECT_EQ(p[1]["no"], 1234568);
  EXPECT_EQ(p[1]["resto"], 1234567);
  // The JSON gives "ID:Xy"; the prefix is removed as it is for the opening post.
  EXPECT_EQ(p[1]["id"], "Xy");
  EXPECT_EQ(p[1]["com"], "<span class=\"quote\">&gt;引用</span><br>レス");
  EXPECT_EQ(p[1]["archive_file_url"], "https://proxy.test/api/img/2chan/may/b/src/1717000100000.png");
  EXPECT_EQ(p[1]["w"], 800);
  EXPECT_EQ(p[2]["no"], 1234570);
  // A post without a file has no tim at all, rather than the empty string the JSON holds.
  EXPECT_FALSE(p[2].contains("tim"));
}

TEST(Futaba, PostNumberQuotesOfTheThreadBecomeQuoteLinks) {
  // The second reply holds three quote lines: a known number with a trailing space, a number not
  // in the thread, and a known number followed by more words. Only the first may become a link.
  const std::string replies = R"({"dielong":"Sat, 01 Jun 2024 00:00:00 GMT","res":{
    "1234568":{"com":"<font color=\"#789922\">&gt;No.1234567</font><br>そうだね","now":"24/05/30(木)01:05:00","name":"x","ext":"","src":"","thumb":""},
    "1234569":{"com":"<font color=\"#789922\">&gt;No.1234568 </font><br><font color=\"#789922\">&gt;No.999</font><br><font color=\"#789922\">&gt;No.1234567 それ</font>","now":"24/05/30(木)01:06:00","name":"x","ext":"","src":"","thumb":""}}})";
  const json j = ok_json(thread_of(to_cp932(page_utf8), replies));
  const auto& p = j["posts"];
  ASSERT_EQ(p.size(), 3u);
  // The opening post is a valid target too, although its number comes from the page and not from
  // the replies. The text changes from ">No.1234567" to ">>1234567".
  EXPECT_EQ(p[1]["com"], "<a href=\"#p1234567\" class=\"quotelink\">&gt;&gt;1234567</a><br>そうだね");
  // A number the thread does not hold, and a line that says more than the number, stay quoted text.
  EXPECT_EQ(p[2]["com"],
            "<a href=\"#p1234568\" class=\"quotelink\">&gt;&gt;1234568</a><br><span class=\"quote\">&gt;No.999</span><br>"
            "<span class=\"quote\">&gt;No.1234567 それ</span>");
}

TEST(Futaba, BoardOnASecondServerUsesThatServer) {
  const json j = ok_json(thread_of(to_cp932(page_utf8), replies_json, "img"));
  // The first "img" after 2chan is the server. The directory stays "b", since board id and
  // directory differ for this board.
  EXPECT_EQ(j["posts"][0]["archive_file_url"], "https://proxy.test/api/img/2chan/img/b/src/1717000000000.jpg");
}

TEST(Futaba, GoneThreads) {
  const std::string page = to_cp932(page_utf8);
  struct Row {
    const char* name;
    std::string page;
    std::string replies;
    int page_status;
  };
  // The first two rows answer 200, so the thread's end must be read from the JSON: a dielong at
  // the epoch, with res missing or empty. In the third the JSON has no date and the page's 404
  // alone decides.
  const Row rows[] = {
      {"no res", page, R"({"die":"","dielong":"Thu, 01 Jan 1970 00:00:00 GMT","nowtime":1})", 200},
      {"dielong in 1970", page, R"({"dielong":"Thu, 01 Jan 1970 00:00:00 GMT","res":[]})", 200},
      {"page answers 404", "<html>404</html>", R"({"res":[]})", 404},
  };
  for (const auto& r : rows) {
    const auto t = thread_of(r.page, r.replies, "b", 1234567, r.page_status);
    // A fatal check, because the next line reads through failure, which is set only when the
    // translation failed.
    ASSERT_FALSE(t.ok()) << r.name;
    EXPECT_EQ(t.failure->kind, FailureKind::gone) << r.name;
  }
  // A thread with no replies yet answers an empty list.
  const json j = ok_json(thread_of(page, R"({"dielong":"Sat, 01 Jun 2024 00:00:00 GMT","res":[]})"));
  // The same empty list as in the second row, but with a real end date, is a live thread holding
  // just the opening post from the page.
  EXPECT_EQ(j["posts"].size(), 1u);
}

TEST(Futaba, Catalog) {
  // Attributes appear in single quotes, in double quotes and bare. The second cell has no picture
  // and the third links to a page whose name is no number.
  const std::string html = to_cp932(R"(<html><body><table border=1 align=center id='cattable'>
<tr><td><a href='res/1234567.htm' target='_blank'><img src='/b/cat/1717000000000s.jpg' border=0 width=50 height=38 alt=""></a><br><small>猫の話</small><br><font size=2>(12)</font></td>
<td><a href='res/1234500.htm' target='_blank'></a><small>画像なし</small><br><font size=2>(0)</font></td>
<td><a href='res/abc.htm'>bad</a></td></tr></table></body></html>)");
  const Answer a{200, html, "text/html"};
  const json j = ok_json(translate(site(Source::twochan), catalog("b"), std::span<const Answer>(&a, 1)));
  const auto& t = j[0]["threads"];
  // The cell linking to res/abc.htm yields no thread number and is left out without failing the
  // rest.
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]["no"], 1234567);
  EXPECT_EQ(t[0]["replies"], 12);
  EXPECT_EQ(t[0]["com"], "猫の話");
  // The catalog has no dates, so the time comes from the thumbnail's name: 1717000000000
  // milliseconds / 1000 = 1717000000 seconds.
  EXPECT_EQ(t[0]["time"], 1717000000);
  EXPECT_EQ(t[0]["archive_thumb_url"], "https://proxy.test/api/img/2chan/may/b/cat/1717000000000s.jpg");
  EXPECT_EQ(t[1]["no"], 1234500);
  EXPECT_FALSE(t[1].contains("tim"));
}

TEST(Futaba, BoardTable) {
  // No answers are passed, because the board list comes from a built-in table.
  const json j = ok_json(translate(site(Source::twochan), boards(), {}));
  std::map<std::string, std::string> server;
  for (const auto& b : j["boards"]) server[b["board"]] = b["server"];
  EXPECT_EQ(server["b"], "may");
  EXPECT_EQ(server["img"], "img");
  EXPECT_EQ(server["dat"], "dat");
  EXPECT_EQ(find_futaba_board("img")->directory, "b");
  for (const auto& b : futaba_boards()) EXPECT_TRUE(b.server == "may" || b.server == "img" || b.server == "dat") << b.id;
}

TEST(TextEncoding, Cp932AndBrokenBytes) {
  // The circled digit is in CP932 but not in plain Shift_JIS, so a strict Shift_JIS decoder would
  // fail here.
  EXPECT_EQ(cp932_to_utf8(to_cp932("日本語テキスト①")), "日本語テキスト①");
  // A lead byte without its second byte, a byte no CP932 character starts with.
  EXPECT_EQ(cp932_to_utf8("a\x82"), "a\xEF\xBF\xBD");
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  EXPECT_EQ(cp932_to_utf8("a\xA0" "b"), cp932_to_utf8("a\xA0" "b"));  // no crash, deterministic
  // The lone C3 becomes one replacement character and the "(" after it survives. ED A0 80, an
  // encoded surrogate, becomes three, one for each byte.
  EXPECT_EQ(repair_utf8("a\xC3(b\xED\xA0\x80"), "a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(valid_utf8("ok ✓"));
  // C0 AF is an overlong form of "/", which UTF-8 forbids even though the bit pattern could be
  // decoded.
  EXPECT_FALSE(valid_utf8("\xC0\xAF"));
}

}  // namespace
}  // namespace dw::proxy::testing
