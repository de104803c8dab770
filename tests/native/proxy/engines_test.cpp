// The adapters on the engines' real answers.
#include "support.h"

namespace dw::proxy::testing {
namespace {

using nlohmann::json;

// Each sample is paired with the request it answers, since translate needs to know whether it
// reads a thread, a catalog or a board list.
TEST(FourChan, AnswersPassThroughUnchanged) {
  for (const auto& [file, req] : {std::pair{"4chan-thread-2.json", thread("v", 456354102)},
                                  std::pair{"4chan-catalog-docs.json", catalog("po")},
                                  std::pair{"4chan-boards-docs.json", boards()}}) {
    const std::string body = sample(file);
    const auto t = run(Source::fourchan, req, body);
    ASSERT_TRUE(t.ok()) << file << ": " << t.failure->message;
    // Compared as text, not as parsed JSON, so even a change of spacing or key order would fail.
    EXPECT_EQ(t.json, body) << file;
  }
}

TEST(FourChan, WrongOutlineIsAShapeFailure) {
  // The body is valid JSON, but a catalog has to be an array of pages. Passing answers through
  // unchanged therefore still includes a check of their outline.
  const auto t = run(Source::fourchan, catalog("g"), R"({"threads":[]})");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.failure->kind, FailureKind::shape);
}

TEST(Vichan, EightkunThread) {
  const json j = ok_json(run(Source::eightkun, thread("pnd", 2942), sample("8kun-thread-pnd-2942.json")));
  const auto& posts = j["posts"];
  // Must hold before posts are read by index below.
  ASSERT_EQ(posts.size(), 3u);
  const auto& op = posts[0];
  EXPECT_EQ(op["no"], 2942);
  EXPECT_EQ(op["sticky"], 1);
  EXPECT_EQ(op["cyclical"], 1);      // "1" as a number
  // A flag that is off is left out, not written as 0, so its presence alone means it is on.
  EXPECT_FALSE(op.contains("closed"));
  EXPECT_FALSE(op.contains("bumplocked"));  // "0"
  ASSERT_TRUE(op["tim"].is_number_unsigned());
  // Below 2^53 the number survives a reader that keeps JSON numbers as doubles.
  EXPECT_LT(op["tim"].get<std::uint64_t>(), std::uint64_t{1} << 53);
  // The same name serves the file and its thumbnail, which differ only in the thumb/ directory on
  // the media origin.
  const std::string hash = "a4112168213cecee29edb4fc964138c74698ae91ab8014ad40bb10117680d4c3";
  EXPECT_EQ(op["archive_file_url"], "http://127.0.0.1:9003/file_store/" + hash + ".png");
  EXPECT_EQ(op["archive_thumb_url"], "http://127.0.0.1:9003/file_store/thumb/" + hash + ".png");
  EXPECT_EQ(op["md5"], "lFpON7vUdQt0Z3Q83DeNNg==");
  EXPECT_EQ(op["tn_w"], 255);
  EXPECT_EQ(op["replies"], 2);  // counted: the engine gives none in a thread
  // The opening post has a file of its own, so this counts only files in replies.
  EXPECT_EQ(op["images"], 0);
  const std::string com = op["com"];
  EXPECT_TRUE(com.starts_with("Any meta issues posted on /pnd/ to be entered in this thread<br><br>Current Rules")) << com;
  // Paragraphs from the engine are turned into line breaks, two of them for an empty line.
  EXPECT_EQ(com.find("<p"), std::string::npos);
  // Links to posts become #p anchors with class quotelink, and quoted lines become spans with
  // class quote. The page can then treat every engine's text alike.
  EXPECT_EQ(posts[1]["com"],
            "<a href=\"#p6536\" class=\"quotelink\">&gt;&gt;6536</a><br>Hey &hellip; who knows. Maybe the white nationalist "
            "wants all kinds of crazy posts just to juice the numbers. Also<br><span class=\"quote\">&gt;paid shills</span><br>"
            "Literally nobody in the history of anybody has ever been paid to post here.");
  EXPECT_EQ(posts[1]["resto"], 2942);
  EXPECT_EQ(posts[1]["id"], "1e453c");
  // A post without a file has no tim at all, so testing for the field is enough to tell.
  EXPECT_FALSE(posts[1].contains("tim"));
}

TEST(Vichan, LainchanThreadWithExtraFiles) {
  const json j = ok_json(run(Source::lainchan, thread("\xCE\xBB", 14298), sample("lainchan-thread-14298.json")));
  const auto& op = j["posts"][0];
  EXPECT_EQ(op["ext"], ".pdf");
  EXPECT_EQ(op["filename"], "learn-you");
  // The board was requested as raw UTF-8 bytes, but addresses carry it percent-encoded.
  EXPECT_EQ(op["archive_file_url"], "http://127.0.0.1:9004/%CE%BB/src/1563642402862-0.pdf");
  // The thumbnail's extension is not the file's: a PDF has a PNG preview.
  EXPECT_EQ(op["archive_thumb_url"], "http://127.0.0.1:9004/%CE%BB/thumb/1563642402862-0.png");
  EXPECT_EQ(op["trip"], "!MY2dR21qWo");
  ASSERT_EQ(op["extra_files"].size(), 1u);
  const auto& extra = op["extra_files"][0];
  EXPECT_EQ(extra["ext"], ".jpg");
  EXPECT_EQ(extra["filename"], "great-good");
  EXPECT_EQ(extra["w"], 378);
  EXPECT_EQ(extra["archive_file_url"], "http://127.0.0.1:9004/%CE%BB/src/1563642402862-1.jpg");
  // Each file needs its own number, even where several belong to one post.
  EXPECT_NE(extra["tim"], op["tim"]);
  // Outside links keep their address and text, without the engine's attributes.
  const std::string com = op["com"];
  EXPECT_NE(com.find("<a href=\"http://learnyouahaskell.com/\" rel=\"nofollow\">http://learnyouahaskell.com/</a>"), std::string::npos);
  EXPECT_EQ(com.find("target="), std::string::npos);
}

TEST(Vichan, FilesAndFlagsInTheirOddForms) {
  // Flags come as "1", 1 and true, and all must be read as on. The extra_files lists mix a deleted
  // file, empty arrays and a name with a path in it; only the deleted one gives an entry. In the
  // last two posts, an extension with a query in it costs the post its file, and a number that is
  // not one costs the whole post.
  const std::string body = R"({"posts":[
    {"no":"10","resto":0,"locked":"1","bumplocked":1,"sticky":true,"tim":"","ext":"deleted","extra_files":[[]]},
    {"no":11,"resto":10,"tim":"abc","ext":".webm","fpath":0,"extra_files":[{"tim":"","ext":"deleted"},[],{"tim":"x/../y","ext":".png"}]},
    {"no":12,"resto":10,"tim":"abc","ext":".php?x"},
    {"no":"twelve"}]})";
  const json j = ok_json(run(Source::eightkun, thread("b", 10), body));
  const auto& p = j["posts"];
  ASSERT_EQ(p.size(), 3u);  // the post without a number is left out
  EXPECT_EQ(p[0]["closed"], 1);
  EXPECT_EQ(p[0]["bumplocked"], 1);
  EXPECT_EQ(p[0]["sticky"], 1);
  // An ext of deleted is not an extension but a mark, so it becomes a flag and no file fields are
  // written.
  EXPECT_EQ(p[0]["filedeleted"], 1);
  EXPECT_FALSE(p[0].contains("tim"));
  // With its only entry dropped, the list is left out instead of being written empty.
  EXPECT_FALSE(p[0].contains("extra_files"));
  EXPECT_EQ(p[1]["archive_file_url"], "http://127.0.0.1:9002/b/src/abc.webm");
  EXPECT_EQ(p[1]["archive_thumb_url"], "http://127.0.0.1:9002/b/thumb/abc.jpg");  // videos have JPEG thumbnails
  ASSERT_EQ(p[1]["extra_files"].size(), 1u);
  // Compared whole, so a deleted extra file may carry no other field.
  EXPECT_EQ(p[1]["extra_files"][0], json({{"filedeleted", 1}}));
  EXPECT_FALSE(p[2].contains("tim"));  // an extension no file has
}

TEST(Vichan, CatalogKeepsPagesAndOrder) {
  // Page 1 has no threads key, and a count comes as the string "3". Both have to come out in the
  // regular form.
  const std::string body = R"([{"page":0,"threads":[{"no":5,"com":"<a href=\"/b/res/5.html#6\">&gt;&gt;6</a>","replies":"3","images":1,"last_modified":99},{"no":4}]},{"page":1},{"page":2,"threads":[{"no":1}]}])";
  const json j = ok_json(run(Source::eightkun, catalog("b"), body));
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["page"], 0);
  EXPECT_EQ(j[0]["threads"][0]["no"], 5);
  EXPECT_EQ(j[0]["threads"][0]["replies"], 3);
  EXPECT_EQ(j[0]["threads"][0]["last_modified"], 99);
  EXPECT_EQ(j[0]["threads"][0]["com"], "<a href=\"#p6\" class=\"quotelink\">&gt;&gt;6</a>");  // its own thread
  EXPECT_EQ(j[0]["threads"][1]["no"], 4);
  // The page is kept with an empty array, so a reader can loop over threads without testing for it
  // and later pages keep their position.
  EXPECT_EQ(j[1]["threads"], json::array());
  EXPECT_EQ(j[2]["threads"][0]["no"], 1);
}

TEST(Vichan, EightkunBoardListCutToTheBusiest) {
  json list = json::parse(sample("8kun-boards-entry.json"));
  // Board b0 to b399 have posts_total equal to their number, and every third also has pph, so the
  // expected order can be worked out by hand. Odd ones are marked sfw.
  for (int i = 0; i < 400; ++i) {
    json e = {{"uri", "b" + std::to_string(i)}, {"title", "Board " + std::to_string(i)}, {"sfw", i % 2 ? "1" : "0"},
              {"posts_total", std::to_string(i)}};
    if (i % 3 == 0) e["pph"] = i;
    list.push_back(e);
  }
  // These two claim the highest pph, so they would lead the list if the bad names were not dropped
  // before sorting and cutting.
  list.push_back({{"uri", "../x"}, {"pph", 100000}});
  list.push_back({{"uri", 7}, {"pph", 100000}});
  const json j = ok_json(run(Source::eightkun, boards(), list.dump()));
  const auto& b = j["boards"];
  ASSERT_EQ(b.size(), 300u);
  EXPECT_EQ(b[0]["board"], "qresearch");  // pph 418
  EXPECT_EQ(b[0]["title"], "Q Research");
  EXPECT_EQ(b[0]["ws_board"], 0);
  EXPECT_EQ(b[1]["board"], "b399");  // then by pph
  // qresearch and the 134 boards with pph (every third) first, b0 last of them
  // with 0, then the others by posts_total.
  EXPECT_EQ(b[134]["board"], "b0");
  // 398 is the highest number not divisible by 3. A board with pph 0, such as b0, still ranks
  // above one that gives no pph.
  EXPECT_EQ(b[135]["board"], "b398");
  EXPECT_EQ(b[135]["ws_board"], 0);
  EXPECT_EQ(b[136]["board"], "b397");
  EXPECT_EQ(b[136]["ws_board"], 1);
}

TEST(Vichan, LainchanBoardListIsFixed) {
  const Upstream up = upstream_requests(site(Source::lainchan), boards());
  // With nothing to fetch, translate is called with no answers and must still succeed.
  EXPECT_TRUE(up.requests.empty());
  const json j = ok_json(translate(site(Source::lainchan), boards(), {}));
  ASSERT_GE(j["boards"].size(), 10u);
  EXPECT_EQ(j["boards"][0]["board"], "\xCE\xBB");
  EXPECT_EQ(j["boards"][0]["ws_board"], 1);
}

TEST(LynxChan, KohlchanThread) {
  const json j = ok_json(run(Source::kohlchan, thread("a", 1534), sample("kohlchan-thread-a-1534.json")));
  const auto& p = j["posts"];
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0]["no"], 1534);
  EXPECT_EQ(p[0]["resto"], 0);
  // The fraction is dropped, not rounded: 01.564 seconds stays at second 1.
  EXPECT_EQ(p[0]["time"], 1559405401);  // 2019-06-01T16:10:01.564Z
  EXPECT_EQ(p[0]["sub"], "Was ist dieses Anime");
  EXPECT_EQ(p[0]["com"], "Hallo Bernd, kennst du diese Animes?<br><br><br><br>Danke Bernd<br><br>Dein Bernd");
  EXPECT_EQ(p[0]["filename"], "Europe-768x443");
  EXPECT_EQ(p[0]["ext"], ".jpg");
  EXPECT_EQ(p[0]["fsize"], 58589);
  EXPECT_EQ(p[0]["w"], 768);
  EXPECT_EQ(p[0]["tn_w"], 255);
  EXPECT_EQ(p[0]["archive_file_url"], "http://127.0.0.1:9006/.media/5f1d59337225ab646b3251d1cb2ccfaa-imagejpeg.jpg");
  // The thumbnail's name has a t_ prefix and no extension, unlike the file's.
  EXPECT_EQ(p[0]["archive_thumb_url"], "http://127.0.0.1:9006/.media/t_5f1d59337225ab646b3251d1cb2ccfaa-imagejpeg");
  EXPECT_EQ(p[0]["replies"], 2);
  // Extra files count too: one reply has no file and the other has two, which makes 2. The opening
  // post's file is not included.
  EXPECT_EQ(p[0]["images"], 2);
  EXPECT_EQ(p[1]["resto"], 1534);
  EXPECT_FALSE(p[1].contains("tim"));
  EXPECT_FALSE(p[1].contains("capcode"));  // null
  EXPECT_EQ(p[2]["ext"], ".jpg");
  ASSERT_EQ(p[2]["extra_files"].size(), 1u);
  EXPECT_EQ(p[2]["extra_files"][0]["filename"], "yjs");
}

TEST(LynxChan, PostFieldsAndWrappedAnswers) {
  // The second reply's postId is not a number, so that post is left out, and the first one's
  // creation cannot be read as a date, so it gets no time. The markdown is already markup to be
  // rewritten, while message is plain text to be escaped.
  const std::string inner = R"({"threadId":9,"subject":"s","markdown":"<span class=\"greenText\">&gt;g</span>\n<a class=\"quoteLink\" href=\"/b/res/9.html#10\">&gt;&gt;10</a>",
    "creation":"2024-01-02T03:04:05+01:00","signedRole":"Global Volunteer","flagCode":"-de","flagName":"Germany",
    "pinned":true,"locked":true,"cyclic":true,"autoSage":true,"archived":true,"id":"abc",
    "posts":[{"postId":10,"message":"plain <b>\nline","creation":"bad"},{"postId":"x"}]})";
  // The same thread comes bare and inside a status and data wrapper, and both must give identical
  // results.
  for (const std::string& body : {inner, std::string(R"({"status":"ok","data":)") + inner + "}"}) {
    const json j = ok_json(run(Source::endchan, thread("b", 9), body));
    const auto& op = j["posts"][0];
    // The offset is applied: 03:04:05+01:00 is 02:04:05 UTC, and reading it as UTC would give 3600
    // more.
    EXPECT_EQ(op["time"], 1704161045);
    EXPECT_EQ(op["capcode"], "Global Volunteer");
    // The flag code -de loses its dash and is put in capitals.
    EXPECT_EQ(op["country"], "DE");
    EXPECT_EQ(op["country_name"], "Germany");
    for (const char* f : {"sticky", "closed", "cyclical", "bumplocked", "archived"}) EXPECT_EQ(op[f], 1) << f;
    EXPECT_EQ(op["com"], "<span class=\"quote\">&gt;g</span><br><a href=\"#p10\" class=\"quotelink\">&gt;&gt;10</a>");
    ASSERT_EQ(j["posts"].size(), 2u);
    EXPECT_EQ(j["posts"][1]["com"], "plain &lt;b&gt;<br>line");  // plain message, escaped
    EXPECT_FALSE(j["posts"][1].contains("time"));
  }
}

TEST(LynxChan, CatalogAndBoards) {
  const json c = ok_json(run(Source::kohlchan, catalog("a"), sample("kohlchan-catalog-a-2019.json")));
  const auto& t = c[0]["threads"][0];
  EXPECT_EQ(t["no"], 297);
  EXPECT_EQ(t["replies"], 181);
  EXPECT_EQ(t["images"], 161);
  EXPECT_EQ(t["sticky"], 1);
  EXPECT_EQ(t["com"], "Wir sind das WHQ!<br>Die halbe N/a/tion<br>kennt uns schon");
  EXPECT_EQ(t["last_modified"], 1562005694);
  // The absolute thumbnail address is put on the site's own host.
  EXPECT_EQ(t["archive_thumb_url"], "http://127.0.0.1:9006/.media/t_82b9c3a866f6233f1c0253d3eb819ea5-imagepng");
  EXPECT_TRUE(t.contains("tim"));

  const json b = ok_json(run(Source::kohlchan, boards(), sample("kohlchan-boards-wrapped.json")));
  ASSERT_EQ(b["boards"].size(), 3u);
  EXPECT_EQ(b["boards"][0]["board"], "int");
  // A board is taken as not work-safe unless the engine says otherwise.
  EXPECT_EQ(b["boards"][0]["ws_board"], 0);  // no mark
  EXPECT_EQ(b["boards"][1]["board"], "g");
  EXPECT_EQ(b["boards"][1]["ws_board"], 1);  // "sfw"
  EXPECT_EQ(b["boards"][1]["title"], "Geschichte");
}

TEST(LynxChan, WrappedErrorStatusIsAFailure) {
  // The body is well-formed JSON, so it is the status inside that must stop its data from being
  // read as a catalog.
  const auto t = run(Source::kohlchan, catalog("a"), R"({"status":"error","data":"Board not found"})");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.failure->kind, FailureKind::shape);
}

TEST(Upstream, PathsAndHeadersPerEngine) {
  struct Row {
    Source source;
    Request req;
    std::vector<std::string> targets;
    // Left empty, it means that headers are not checked, not that none are sent.
    std::string header;  // "Name: value" expected on the first request, or empty
  };
  // The board img of 2chan is /b/ on another server: its target starts with /b/, and the Referer's
  // port, 9008 instead of 9007, shows the difference. A 2chan thread takes two requests, the HTML
  // page first and the JSON second, and the test holds them to that order.
  const Row rows[] = {
      {Source::fourchan, thread("g", 123), {"/g/thread/123.json"}, ""},
      {Source::fourchan, catalog("g"), {"/g/catalog.json"}, ""},
      {Source::eightkun, boards(), {"/boards.json"}, ""},
      {Source::lainchan, catalog("\xCE\xBB"), {"/%CE%BB/catalog.json"}, ""},
      {Source::lainchan, thread("sec", 7), {"/sec/res/7.json"}, ""},
      {Source::endchan, boards(), {"/boards.js?json=1"}, "Referer: http://127.0.0.1:9005/"},
      {Source::kohlchan, thread("b", 77), {"/b/res/77.json"}, "Referer: http://127.0.0.1:9006/"},
      {Source::twochan, catalog("b"), {"/b/futaba.php?mode=cat"}, "Referer: http://127.0.0.1:9007/"},
      {Source::twochan, thread("img", 5), {"/b/res/5.htm", "/b/futaba.php?mode=json&res=5"}, "Referer: http://127.0.0.1:9008/"},
  };
  for (const auto& r : rows) {
    const Upstream up = upstream_requests(site(r.source), r.req);
    ASSERT_FALSE(up.failure) << up.failure->message;
    // The counts must agree before the loop indexes both lists.
    ASSERT_EQ(up.requests.size(), r.targets.size()) << r.targets[0];
    for (std::size_t i = 0; i < r.targets.size(); ++i) EXPECT_EQ(up.requests[i].target, r.targets[i]);
    if (!r.header.empty()) {
      ASSERT_FALSE(up.requests[0].headers.empty()) << r.targets[0];
      // Where a Referer is expected, it has to be the first header.
      EXPECT_EQ(up.requests[0].headers[0].name + ": " + up.requests[0].headers[0].value, r.header);
    }
  }
  const Upstream cat = upstream_requests(site(Source::twochan), catalog("dat"));
  ASSERT_EQ(cat.requests.size(), 1u);
  EXPECT_EQ(cat.requests[0].origin, "http://127.0.0.1:9009");
  bool cookie = false;
  // Searches the whole list, so unlike the Referer above the cookie may stand anywhere in it.
  for (const auto& h : cat.requests[0].headers) cookie |= h.name == "Cookie" && h.value.starts_with("cxyl=");
  EXPECT_TRUE(cookie);
}

TEST(Upstream, BoardIdsThatCannotNameAPathAreRefused) {
  // Each of these would leave the board's directory, end the path early or break the request line.
  // The already escaped a%2f is refused as well, since a percent sign is not allowed in a board
  // id.
  for (const char* b : {"", "..", "a/b", "a?b", "a#b", "a b", "a%2f", "x\n"}) {
    const Upstream up = upstream_requests(site(Source::eightkun), catalog(b));
    ASSERT_TRUE(up.failure) << b;
    EXPECT_EQ(up.failure->kind, FailureKind::not_found);
  }
  // This name would make a valid path, but 2chan boards must be known in order to choose a server.
  EXPECT_TRUE(upstream_requests(site(Source::twochan), catalog("nope")).failure);
  // Zero is not a post number, so no request is built for it.
  EXPECT_TRUE(upstream_requests(site(Source::fourchan), thread("g", 0)).failure);
}

TEST(MediaId, StableAndBelowTwoToThe53) {
  EXPECT_EQ(media_id("/b/src/1.png"), media_id("/b/src/1.png"));
  EXPECT_NE(media_id("/b/src/1.png"), media_id("/b/src/2.png"));
  // Even an empty path gives a number above zero, so 0 never comes out as the id for any of these.
  for (const char* p : {"", "/", "/file_store/abc.jpg"}) {
    EXPECT_GT(media_id(p), 0u);
    EXPECT_LT(media_id(p), std::uint64_t{1} << 53);
  }
}

}  // namespace
}  // namespace dw::proxy::testing
