// Whatever a source sends, every adapter answers a translation or a failure:
// no crash, no exception, no stack overflow, nothing past linear time.
#include "support.h"

namespace dw::proxy::testing {
namespace {

using nlohmann::json;

struct Target {
  Source source;
  Request req;
};

// The tests below run over this list, so a new adapter gets the same checks by being added here.
// 2chan's board list cannot join: it succeeds without reading an answer, and several tests require
// a failure.
const Target targets[] = {
    {Source::fourchan, boards()},        {Source::fourchan, catalog("g")},  {Source::fourchan, thread("g", 1)},
    {Source::eightkun, boards()},        {Source::eightkun, catalog("b")},  {Source::eightkun, thread("b", 1)},
    {Source::lainchan, catalog("sec")},  {Source::lainchan, thread("sec", 1)},
    {Source::endchan, boards()},         {Source::endchan, catalog("b")},   {Source::endchan, thread("b", 1)},
    {Source::kohlchan, boards()},        {Source::kohlchan, catalog("b")},  {Source::kohlchan, thread("b", 1)},
    {Source::twochan, catalog("b")},     {Source::twochan, thread("b", 1)},
};

// The body is sent twice because a 2chan thread takes a page and a reply list. The content type
// says JSON even for HTML bodies, so a browser check has to be recognised from the body and the
// status.
Translation feed(const Target& t, const std::string& body, int status = 200) {
  const Answer answers[2] = {{status, body, "application/json"}, {status, body, "application/json"}};
  return translate(site(t.source), t.req, answers);
}

// Every field of each engine's posts given a value of every wrong type.
std::string wrong_types_body(const Target& t) {
  // Besides the wrong types there are numbers in strings: -9007199254740993 is one step beyond
  // -2^53, and the twenty nines exceed 64 bits. A reader that converts strings must refuse these
  // rather than round or wrap them.
  const json wrong[] = {nullptr, true, -1, 1e300, "NaN", "-9007199254740993", "99999999999999999999", json::array(),
                        json::object(), "\xFF"};
  // The names of all engines are mixed in one list; an adapter picks out its own and must ignore
  // the others.
  const char* fields[] = {"no", "resto", "time", "tim", "ext", "com", "name", "sub", "filename", "fsize", "w", "h",
                          "tn_w", "tn_h", "md5", "sticky", "locked", "cyclical", "extra_files", "fpath", "replies",
                          "threadId", "postId", "creation", "markdown", "message", "files", "flagCode", "signedRole",
                          "postCount", "fileCount", "lastBump", "thumb", "pinned", "uri", "sfw", "pph", "boardUri",
                          "specialSettings", "threads", "posts", "page", "res", "src", "now", "boards", "status", "data"};
  // Each wrong value makes two posts, so ten values give twenty. In the first every field is
  // wrong, which may get the post dropped at its number. The second keeps usable ids, so that the
  // adapter goes on to read the remaining fields.
  json posts = json::array();
  for (const auto& v : wrong) {
    json p = json::object();
    for (const char* f : fields) p[f] = v;
    posts.push_back(p);
    json q = {{"no", 5}, {"threadId", 5}, {"postId", 6}, {"uri", "x"}, {"boardUri", "x"}};
    for (const char* f : fields) {
      // The usable ids set above must not be overwritten, or the second post would be as unusable
      // as the first.
      if (!q.contains(f)) q[f] = v;
    }
    posts.push_back(q);
  }
  (void)t;
  // The same list stands under each key an engine may look for. The replace handler is needed
  // because dump throws on the "\xFF" value by default; the body therefore carries U+FFFD in its
  // place.
  return json({{"posts", posts}, {"boards", posts}, {"threads", posts}, {"res", posts}, {"threadId", 1}}).dump(
      -1, ' ', false, json::error_handler_t::replace);
}

TEST(Hostile, WrongTypesInEveryField) {
  for (const auto& t : targets) {
    const std::string body = wrong_types_body(t);
    // Some answers are an object at the top and others a list, so the body is sent bare and also
    // wrapped in a list of two.
    for (const std::string& b : {body, "[" + body + "," + body + "]"}) {
      const Translation r = feed(t, b);
      // Both outcomes are accepted. A success must still be parseable JSON, and parsing without
      // exceptions turns a bad text into a failed check.
      if (r.ok()) {
        EXPECT_FALSE(json::parse(r.json, nullptr, false).is_discarded()) << source_id(t.source);
      }
    }
  }
}

TEST(Hostile, OutOfRangeNumbersAreLeftOut) {
  // The time is 2^53 + 1, the first integer a double cannot hold. The others are a negative size,
  // an exponent in a string, a fraction, a hex string and a word.
  const std::string body = R"({"posts":[{"no":1,"time":9007199254740993,"fsize":-5,"w":"1e3","replies":1.5,"images":"-0x1","resto":"NaN"}]})";
  const json j = ok_json(feed({Source::eightkun, thread("b", 1)}, body));
  const auto& p = j["posts"][0];
  for (const char* f : {"time", "fsize", "w"}) EXPECT_FALSE(p.contains(f)) << f;
  // Unusable counts give way to the thread's own.
  EXPECT_EQ(p["replies"], 0);
  EXPECT_EQ(p["images"], 0);
  EXPECT_EQ(p["resto"], 0);
}

TEST(Hostile, BodiesThatAreNoData) {
  // None of the brackets is closed. A parser that recurses for each level without a limit would
  // exhaust the stack before it found the text broken.
  std::string deep(100000, '[');
  std::string deep_objects;
  for (int i = 0; i < 100000; ++i) deep_objects += "{\"a\":";
  // One byte over the limit, and all spaces. The shorter white space row is malformed, so
  // too_large here shows that the size is judged before the content.
  std::string huge(max_answer_bytes + 1, ' ');
  struct Row {
    const char* name;
    std::string body;
    int status;
    FailureKind kind;
  };
  // HTML counts as a browser check by its wording when the status is 200, and by the status when
  // it is 403 or 503. A plain text body with 500 is just a bad status.
  const Row rows[] = {
      {"empty", "", 200, FailureKind::malformed},
      {"white space", " \r\n\t", 200, FailureKind::malformed},
      {"broken JSON", "{\"posts\":[{\"no\":1,", 200, FailureKind::malformed},
      {"NaN", "{\"posts\":[{\"no\":NaN}]}", 200, FailureKind::malformed},
      {"deep arrays", deep, 200, FailureKind::malformed},
      {"deep objects", deep_objects, 200, FailureKind::malformed},
      {"too large", huge, 200, FailureKind::too_large},
      {"challenge page", "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>Checking your browser</body></html>", 200,
       FailureKind::challenge},
      {"challenge with 503", "<html><body>please wait</body></html>", 503, FailureKind::challenge},
      {"HTML with 403", "<html>forbidden</html>", 403, FailureKind::challenge},
      {"other status", "oops", 500, FailureKind::status},
  };
  for (const auto& t : targets) {
    for (const auto& r : rows) {
      const Translation out = feed(t, r.body, r.status);
      // This stands before the 2chan exception below, so even there the body must fail; only the
      // kind of failure is left open.
      ASSERT_FALSE(out.ok()) << r.name << " " << source_id(t.source);
      // 2chan's pages are HTML: a plain HTML body there is no challenge, but still no answer.
      if (t.source == Source::twochan && t.req.kind == RequestKind::catalog && r.kind == FailureKind::malformed) continue;
      EXPECT_EQ(out.failure->kind, r.kind) << r.name << " " << source_id(t.source) << ": " << out.failure->message;
      EXPECT_FALSE(out.failure->message.empty());
    }
  }
}

TEST(Hostile, ChallengeMessageNamesTheSource) {
  const auto t = feed({Source::kohlchan, catalog("b")}, "<html>Just a moment...</html>", 403);
  ASSERT_FALSE(t.ok());
  // The whole sentence is compared, so rewording the message means changing it here too.
  EXPECT_EQ(t.failure->message, "Kohlchan answered with a browser check that Driftwell cannot pass.");
  EXPECT_EQ(failure_kind_name(t.failure->kind), "challenge");
}

TEST(Hostile, ThreadNotFoundIsGone) {
  for (const auto& t : targets) {
    if (t.req.kind != RequestKind::thread) continue;
    // The body is valid JSON, so the result rests on the 404. For a thread that means gone, not
    // the general status failure that a 500 gives.
    const auto out = feed(t, "{}", 404);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.failure->kind, FailureKind::gone) << source_id(t.source);
  }
}

TEST(Hostile, InvalidUtf8InStringsIsReplaced) {
  const std::string body = "{\"posts\":[{\"no\":1,\"name\":\"a\xFF\xC3\",\"com\":\"b\xED\xA0\x80\"}]}";
  // One source sends its answer on as bytes and the other builds new JSON, so the repair is
  // checked on both paths. FF and the cut-off C3 become one replacement character each.
  for (Source s : {Source::fourchan, Source::eightkun}) {
    const json j = ok_json(feed({s, thread("b", 1)}, body));
    EXPECT_EQ(j["posts"][0]["name"], "a\xEF\xBF\xBD\xEF\xBF\xBD") << source_id(s);
  }
}

TEST(Hostile, BrokenAndDeepHtmlPages) {
  // The data-res matches the requested thread 1, so the opening post is found and the reader has
  // to go down through the 100000 open elements.
  std::string deep = "<html><body><div class=\"thre\" data-res=\"1\">";
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "<blockquote>x</blockquote>";
  const std::string replies = R"({"res":[]})";
  // The last two pages are a megabyte of "<" with no tag ever finished, and a thread number of
  // twenty nines, which is more than 64 bits can hold.
  const std::string pages[] = {
      deep,
      "<div class=\"thre\" data-res=\"1\"><blockquote><font color=\"#789922\">&gt;a<b><i><s>",  // never closed
      "\x82\xA0\x82\x82\xFF\xFE<div class=\"thre\" data-res=\"1\"><span class=cnm>\x83\x81\x82</span>",  // invalid CP932
      std::string(1 << 20, '<'),
      "<div class=\"thre\" data-res=\"99999999999999999999\">",
  };
  // Each page is read both as a thread and as a catalog. Whether it is accepted does not matter,
  // only that a success is valid JSON.
  for (const auto& p : pages) {
    const Answer answers[2] = {{200, p, "text/html"}, {200, replies, "application/json"}};
    const Translation t = translate(site(Source::twochan), thread("b", 1), answers);
    if (t.ok()) EXPECT_FALSE(json::parse(t.json, nullptr, false).is_discarded());
    const Answer cat{200, p, "text/html"};
    const Translation c = translate(site(Source::twochan), catalog("b"), std::span<const Answer>(&cat, 1));
    if (c.ok()) EXPECT_FALSE(json::parse(c.json, nullptr, false).is_discarded());
  }
}

TEST(Hostile, MissingAnswersAreAFailure) {
  for (const auto& t : targets) {
    // An adapter must check how many answers it has before it reads the first; an empty list is a
    // failure, not an empty result.
    const Translation out = translate(site(t.source), t.req, {});
    EXPECT_FALSE(out.ok()) << source_id(t.source);
  }
}

}  // namespace
}  // namespace dw::proxy::testing
