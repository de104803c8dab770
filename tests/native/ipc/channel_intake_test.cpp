// A request to the channel, from its plain value to the answer the page sees:
// what its address says, who may call, how its body is read, and the answer's
// status, type and text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>

#include "ipc/call_probe.h"
#include "core/ipc/channel.h"
#include "core/ipc/channel_intake.h"
#include "core/ipc/json_limits.h"
#include "core/ipc/router.h"

namespace dw::test {
namespace {

// Requests are written as plain values, passed through the intake and router, and their answers
// compared with literal statuses, types and texts. The fixture's send() wraps a Sent in a
// ChannelRequest; the intake hands the call and its key to the router, which checks them and
// reaches ShowService. The reply comes back through a promise and is turned into the response a
// page would see. Address reading and reply conversion are also tested on their own, without the
// fixture. The origin below has to agree with the page URL of main_page(), or the accepted cases
// would be refused.
constexpr const char* kOrigin = "driftwell://localhost";

TEST(ipc_channel_address, ReadsCommandKeyKindAndStatedLength) {
  // This converts to SIZE_MAX - 1, so a missing length cannot be mistaken for SIZE_MAX, which is
  // the expected result for a length too large to represent.
  constexpr std::size_t none = static_cast<std::size_t>(-2);  // no length stated
  struct Case {
    const char* what;
    std::string uri;
    std::string command, key;
    bool bytes = false;
    std::size_t length = none;
  };
  // Fields left out of a row expect JSON kind and no length. Key and kind stand or fall together,
  // while the length is judged apart: "key=k&&kind=bytes&length=3" loses its key and its bytes
  // kind but still states 3. An address that does not parse loses everything, including a
  // well-formed length beside the bad escape.
  const std::vector<Case> cases = {
      {"the page's own form", "ipc://localhost/http%7Cfetch?key=k3y&kind=json&length=12", "http|fetch", "k3y", false, 12},
      {"raw bytes", "ipc://localhost/store%7Cset?key=k&kind=bytes&length=0", "store|set", "k", true, 0},
      {"bare name, no query", "ipc://localhost/downloads_start", "downloads_start", ""},
      {"scheme in capitals", "IPC://localhost/a?key=k", "a", "k"},
      {"an unknown kind is JSON", "ipc://localhost/a?key=k&kind=Bytes", "a", "k", false},
      {"escapes in the key", "ipc://localhost/a?key=%6B%33y", "a", "k3y"},
      {"a later key wins", "ipc://localhost/a?key=x&key=k", "a", "k"},
      {"an escaped & stays in the key", "ipc://localhost/a?key=k%26kind%3Dbytes", "a", "k&kind=bytes", false},
      {"a trailing & is fine", "ipc://localhost/a?key=k&", "a", "k"},
      {"a parameter without = drops them all", "ipc://localhost/a?key=k&kind", "a", "", false},
      {"an empty parameter drops them all", "ipc://localhost/a?key=k&&kind=bytes&length=3", "a", "", false, 3},
      {"a key with an escaped NUL is none", "ipc://localhost/a?key=k%00", "a", ""},
      {"a key that is no UTF-8 is none", "ipc://localhost/a?key=%FF", "a", ""},
      {"a key of UTF-8", "ipc://localhost/a?key=%C3%A9", "a", "\xC3\xA9"},
      {"an escaped digit is a digit", "ipc://localhost/a?length=%31", "a", "", false, 1},
      {"an escaped name is the name", "ipc://localhost/a?%6Cength=5", "a", "", false, 5},
      {"two lengths state none", "ipc://localhost/a?length=1&length=1", "a", ""},
      {"a length of no digits states none", "ipc://localhost/a?length=1e3", "a", ""},
      {"a length too large for any size", "ipc://localhost/a?length=99999999999999999999999", "a", "", false, SIZE_MAX},
      {"the fragment is not the query", "ipc://localhost/a?key=k#length=4", "a", "k"},
      {"an escaped slash is in the name", "ipc://localhost/a%2Fb", "a/b"},
      {"dot segments are resolved", "ipc://localhost/x/%2e%2E/store%7Cget?key=k", "store|get", "k"},
      {"an escaped NUL empties the name", "ipc://localhost/store%00get?key=k", "", "k"},
      {"a name that is no UTF-8 stays as it is", "ipc://localhost/%FF?key=k", "\xFF", "k"},
      {"no path", "ipc://localhost?key=k", "", "k"},
      // Addresses that do not parse say nothing.
      {"a bad escape in the name", "ipc://localhost/a%zz?key=k&length=2", ""},
      {"a bad escape in the key", "ipc://localhost/a?key=k%2&length=2", ""},
      {"a bad escape in the fragment", "ipc://localhost/a?key=k&length=2#%", ""},
      {"a port out of range", "ipc://localhost:65536/a?key=k", ""},
      {"another scheme", "https://localhost/a?key=k&length=2", ""},
      {"a scheme that starts like ours", "ipcx://localhost/a?key=k", ""},
      {"no scheme", "//localhost/a?key=k", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ipc::CallAddress a = ipc::read_call_address(c.uri, "ipc");
    EXPECT_EQ(a.command, c.command);
    EXPECT_EQ(a.key, c.key);
    EXPECT_EQ(a.bytes_kind, c.bytes);
    EXPECT_EQ(a.stated_length.value_or(none), c.length);
  }
}

// A service that answers with what it was given.
class ShowService : public ipc::Service {
 public:
  std::string_view name() const override { return "store"; }
  bool handle(std::string_view command, ipc::Call& call) override {
    // Returning false tells the router that the command is not served here; no answer may have
    // been given by then.
    if (command != "get") return false;
    // Bytes are tested first because a raw call carries no JSON arguments. Echoing the input lets
    // a test see from the answer alone how the body was read.
    if (call.bytes) call.responder->resolve_bytes(*call.bytes, true);
    else call.responder->resolve(call.args);
    return true;
  }
};

// The defaults describe a request that is accepted once it has a good address and body, so a case
// needs to change only the one thing it is about.
struct Sent {
  std::string method = "POST";
  std::string uri;
  std::string body;
  ipc::HeaderList headers = {{"Origin", kOrigin}};
  ipc::CallerInfo caller = main_page();
};

class ipc_channel_intake : public ::testing::Test {
 protected:
  // The null handler means there are no application commands, so a name without a bar ends as "not
  // found" once the sender has passed. The grant is added after the router is constructed, so the
  // cases expecting 200 rely on the router seeing later changes to authority_.
  ipc_channel_intake() : router_(authority_, "k3y", nullptr) {
    authority::CommandGrant grant;
    grant.window_patterns = {"main"};
    authority_.allow("store|get", {grant});
    router_.add_service(std::make_unique<ShowService>());
  }

  // The answer the page sees, and how much of the body was read.
  ipc::ChannelResponse send(const Sent& s, std::size_t* read = nullptr) {
    // The promise is shared because a std::promise cannot be copied, while the responder's
    // callback may have to be. It also stays alive if this function gives up waiting before the
    // answer comes.
    auto promise = std::make_shared<std::promise<ipc::Reply>>();
    auto answer = promise->get_future();
    // The reader owns a copy of the body, so it does not depend on the Sent it came from. Its
    // second argument is ignored.
    ipc::ChannelRequest request{s.method, s.uri, s.headers, s.caller,
                                [body = s.body, read](std::size_t limit, std::size_t) {
                                  // This records what is handed over, not what was asked for: a
                                  // limit of 11 on a 500-byte body gives 11, and a limit of 11 on
                                  // a 7-byte body gives 7.
                                  if (read) *read = std::min(limit, body.size());
                                  return body.substr(0, limit);
                                }};
    // The count is cleared before the request is taken, since a refused announcement never runs
    // the reader and must show 0. Clearing it afterwards could wipe out a count already recorded.
    if (read) *read = 0;
    // A refusal and a served answer both come back through this one responder, so the wait below
    // covers either. The key read from the address travels beside the call, and the router
    // compares it with its own.
    intake_.take(std::move(request),
                 std::make_shared<ipc::Responder>([promise](ipc::Reply r) { promise->set_value(std::move(r)); }),
                 [this](ipc::Call call, std::string key) { router_.route(std::move(call), key); });
    // The wait is bounded so that a lost answer fails the test instead of hanging it; the default
    // response returned then makes the case's own checks fail as well.
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    return ipc::channel_response(answer.get(), kOrigin);
  }

  // The order of these members matters. The router is constructed from authority_, so that must
  // exist first, and intake_ comes last so that it is destroyed before the router its callback
  // calls into.
  authority::CommandAuthority authority_;
  ipc::Router router_;
  ipc::ChannelIntake intake_{"ipc", kOrigin};
};

TEST_F(ipc_channel_intake, AcceptsThePagesCallsAndRefusesTheRestWithTheTextsThePageKnows) {
  const std::string get = "ipc://localhost/store%7Cget?key=k3y&kind=json";
  const std::string acl = "Command store|get not allowed by ACL";
  const std::string big = "command store|get refused: its body is larger than 64 MiB";
  // The Sent is taken by value, so each change applies to a copy and the good request stays as it
  // is for the next case.
  auto with = [](Sent s, auto change) {
    change(s);
    return s;
  };
  // The body is exactly 7 bytes, matching the length. Cases that replace the body either state a
  // new length or drop it, since a mismatch would otherwise be refused before the point they test.
  const Sent good{"POST", get + "&length=7", "{\"a\":1}"};
  struct Case {
    const char* what;
    Sent sent;
    int status;
    std::string body;
  };
  // Two refusals look alike but differ in cause. An address that does not parse yields no name and
  // no key, so the key check answers "not allowed", with two spaces where the name would be. An
  // escaped NUL empties only the name, so the key still passes and the answer is "not found".
  // 67108865 is 64 MiB plus one byte, and it is refused for its size even with a wrong key, so
  // that check comes first. The Origin header is matched in any letter case, and one foreign value
  // among several is enough to refuse.
  const std::vector<Case> cases = {
      {"the page's call", good, 200, "{\"a\":1}"},
      {"no Origin header", with(good, [](Sent& s) { s.headers.clear(); }), 200, "{\"a\":1}"},
      {"an empty body is no arguments", with(good, [&](Sent& s) { s.uri = get + "&length=0"; s.body = ""; }), 200, "{}"},
      {"no stated length", with(good, [&](Sent& s) { s.uri = get; }), 200, "{\"a\":1}"},
      {"an unknown kind is read as JSON", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cget?key=k3y&kind=text&length=7"; }),
       200, "{\"a\":1}"},
      {"raw bytes", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cget?key=k3y&kind=bytes&length=3"; s.body = std::string("a\0b", 3); }),
       200, std::string("a\0b", 3)},
      // Who calls.
      {"no key", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cget?kind=json&length=7"; }), 400, acl},
      {"a wrong key", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cget?key=k3z&kind=json&length=7"; }), 400, acl},
      {"the key and more", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cget?key=k3yy&kind=json&length=7"; }), 400, acl},
      {"another Origin", with(good, [](Sent& s) { s.headers = {{"Origin", "https://example.com"}}; }), 400, acl},
      {"an Origin of another scheme", with(good, [](Sent& s) { s.headers = {{"origin", "http://localhost"}}; }), 400, acl},
      {"an Origin that starts like ours", with(good, [](Sent& s) { s.headers = {{"ORIGIN", "driftwell://localhost.evil"}}; }), 400, acl},
      {"a second Origin of another", with(good, [](Sent& s) { s.headers.emplace_back("Origin", "null"); }), 400, acl},
      {"not a POST", with(good, [](Sent& s) { s.method = "GET"; }), 400, acl},
      {"a page from elsewhere", with(good, [](Sent& s) { s.caller.page_url = "https://example.com/"; }), 400, acl},
      {"a page of a host that starts like ours", with(good, [](Sent& s) { s.caller.page_url = "driftwell://localhostx/"; }), 400, acl},
      {"another window", with(good, [](Sent& s) { s.caller.window_label = "other"; }), 400, acl},
      {"an address of another scheme", with(good, [](Sent& s) { s.uri = "https://localhost/store%7Cget?key=k3y&length=7"; }), 400,
       "Command  not allowed by ACL"},
      // Malformed command names.
      {"a bad escape in the name", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cg%t?key=k3y&length=7"; }), 400,
       "Command  not allowed by ACL"},
      {"an escaped NUL in the name", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%00get?key=k3y&length=7"; }), 400,
       "Command  not found"},
      {"a name not granted", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cset?key=k3y&length=7"; }), 400,
       "Command store|set not allowed by ACL"},
      {"an unescaped bar", with(good, [](Sent& s) { s.uri = "ipc://localhost/store|get?key=k3y&length=7"; }), 200, "{\"a\":1}"},
      {"no name", with(good, [](Sent& s) { s.uri = "ipc://localhost/?key=k3y&length=7"; }), 400, "Command  not found"},
      // What the body may be.
      {"a body longer than stated", with(good, [&](Sent& s) { s.uri = get + "&length=3"; }), 400,
       "command store|get refused: its body is longer than the 3 bytes it announced"},
      {"a body shorter than stated", with(good, [&](Sent& s) { s.uri = get + "&length=70"; }), 400,
       "command store|get refused: its body is shorter than the 70 bytes it announced"},
      {"stated over the cap", with(good, [&](Sent& s) { s.uri = get + "&length=67108865"; }), 400, big},
      {"stated over the cap, with a wrong key", with(good, [](Sent& s) { s.uri = "ipc://localhost/store%7Cget?key=x&length=67108865"; }),
       400, big},
      {"stated beyond any size", with(good, [&](Sent& s) { s.uri = get + "&length=184467440737095516160"; }), 400, big},
      {"unstated and over the cap", with(good, [&](Sent& s) { s.uri = get; s.body = std::string(ipc::kMaxCallBodyBytes + 5, ' '); }),
       400, big},
      {"JSON too deep", with(good, [&](Sent& s) { s.uri = get; s.body = std::string(300, '[') + std::string(300, ']'); }), 400,
       "command store|get refused: JSON nested deeper than 256 levels is not accepted"},
      {"text that is no JSON", with(good, [&](Sent& s) { s.uri = get; s.body = "{\"a\":"; }), 400,
       "invalid JSON arguments for command `get`: parse error at line 1, column 6: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"a list instead of named arguments", with(good, [&](Sent& s) { s.uri = get; s.body = "[1]"; }), 400,
       "invalid JSON arguments for command `get`: expected an object of named arguments, found a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ipc::ChannelResponse r = send(c.sent);
    EXPECT_EQ(r.status, c.status);
    // The expected type follows from the case itself: plain text for every refusal, otherwise
    // bytes only when the address says "kind=bytes". An unknown kind such as "text" is therefore
    // expected to answer as JSON.
    EXPECT_EQ(r.content_type, c.status == 400 ? "text/plain; charset=utf-8"
                              : c.sent.uri.find("kind=bytes") != std::string::npos ? "application/octet-stream"
                                                                                      : "application/json");
    EXPECT_EQ(r.body_view(), c.body);
  }
}

// A body is read no further than a byte past its stated length (the cap when
// it states none), and one stated over the cap is not read at all.
TEST_F(ipc_channel_intake, ReadsABodyNoFurtherThanItsStatedLength) {
  // The extra byte is what tells a body that is too long from one that fits exactly. With a stated
  // length of 10 the limit is 11, so 11 of the 500 bytes are taken; with none stated, the limit is
  // 67108865.
  const std::string get = "ipc://localhost/store%7Cget?key=k3y";
  const std::size_t cap = ipc::kMaxCallBodyBytes;
  struct Case {
    std::string query;
    std::size_t body;
    std::size_t read;
  } cases[] = {
      {"&length=10", 500, 11},
      {"&length=" + std::to_string(cap + 1), 500, 0},
      {"", cap + 100, cap + 1},
  };
  for (const auto& c : cases) {
    std::size_t read = 0;
    // The answer itself is not looked at here. Waiting for it ensures that the count is final when
    // it is compared.
    send({"POST", get + c.query, std::string(c.body, ' ')}, &read);
    EXPECT_EQ(read, c.read) << c.query;
  }
}

TEST(ipc_channel_response, CarriesTheStatusTypeAndHeadersOfEachReply) {
  using H = ipc::HeaderList;
  // Header lists are compared as vectors, so order counts as well as content: the type first, then
  // these two, then any extras.
  const H common = {{"Access-Control-Allow-Origin", kOrigin}, {"Cache-Control", "no-store"}};
  auto headers = [&](const char* type, H more = {}) {
    H out = {{"Content-Type", type}};
    out.insert(out.end(), common.begin(), common.end());
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };
  // The page's origin differs from the channel's, and a browser hides a non-standard header from
  // script across origins unless the response names it as exposed. Both entries are therefore
  // needed for the page to notice the last piece.
  const H last = {{"DW-Last-Piece", "1"}, {"Access-Control-Expose-Headers", "DW-Last-Piece"}};
  struct Case {
    const char* what;
    ipc::Reply reply;
    int status;
    H headers;
    std::string body;
  };
  // The byte 0xFF is not valid UTF-8, and a strict JSON dump would throw on it; the expected text
  // holds the three bytes of U+FFFD in its place. The piece with a zero byte gives its length
  // explicitly, because a plain literal would end at the NUL. Sealed pieces have no form in this
  // response, so they become an error.
  const std::vector<Case> cases = {
      {"JSON", ipc::Reply::ok({{"a", "\xFF"}}), 200, headers("application/json"), "{\"a\":\"\xEF\xBF\xBD\"}"},
      {"a piece", ipc::Reply::raw({'x', 0}), 200, headers("application/octet-stream"), std::string("x\0", 2)},
      {"the last piece", ipc::Reply::raw({'x'}, true), 200, headers("application/octet-stream", last), "x"},
      {"an error", ipc::Reply::fail("no such file"), 400, headers("text/plain; charset=utf-8"), "no such file"},
      {"sealed files", ipc::Reply::sealed_pieces({}, true), 400, headers("text/plain; charset=utf-8"),
       "a sealed body cannot travel over the scheme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ipc::ChannelResponse r = ipc::channel_response(c.reply, kOrigin);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.headers, c.headers);
    // The type is held twice, as a field and as the first header, and the two must agree.
    EXPECT_EQ(r.content_type, c.headers[0].second);
    EXPECT_EQ(r.body_view(), c.body);
  }
}

}  // namespace
}  // namespace dw::test
