// The HTTP service against a loopback server: requests, streamed bodies,
// cancellation, redirects under the scope, refusals and data: URLs.
#include <gtest/gtest.h>

#include "ipc/call_probe.h"
#include "services/http_fixture.h"
#include "core/authority/url_encoding.h"
#include "core/ipc/router.h"
#include "core/services/http_service.h"
#include "core/services/sealed_body.h"

#include <unistd.h>

namespace dw::test {
namespace {

using nlohmann::json;

// Runs the fetch commands through a router, a command authority and an HttpService, against one
// loopback server inside the scope and one outside it. The order is fixed: fetch checks the
// request and gives a resource id, fetch_send uses the id and gives the head, and body reads
// follow until a piece is marked last, which frees the resource. call() and read_sealed() wait for
// their reply, so a test's commands run one after another. http_ points into the service that
// router_ owns and is used to count what is left.
class services_http : public ::testing::Test {
 protected:
  services_http() {
    outside_.outside_port = 0;
    // The redirects on server_ aim at this port, which is known because outside_ started listening
    // in its constructor.
    server_.outside_port = outside_.port;
    authority::CommandGrant plain, scoped;
    plain.window_patterns = scoped.window_patterns = {"main"};
    scoped.scope_ref = 1;
    for (const char* c : {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"})
      authority_.allow(std::string("http|") + c, {plain, scoped});
    authority_.set_command_scope(1, {{json{{"url", "http://127.0.0.1:" + std::to_string(server_.port) + "/**"}}}, {}});
    auto options = services::HttpService::default_options();
    options.pause_at = 64 * 1024;  // small, so long bodies pause and resume
    auto service = std::make_unique<services::HttpService>(options);
    // Taken before the move: afterwards the router owns the service, and http_ is valid as long as
    // router_ is.
    http_ = service.get();
    router_ = std::make_unique<ipc::Router>(authority_, "k", nullptr);
    router_->add_service(std::move(service));
  }

  // bytes carries a framed request, JSON and raw body together, in place of args.
  ipc::Reply call(const std::string& command, json args, std::optional<ipc::Bytes> bytes = std::nullopt) {
    Probe p = make_probe("http|" + command, std::move(args), std::move(bytes));
    router_->route(p.call, "k");
    return p.wait();
  }
  // A read as the bulk path makes it: body pieces in sealed memory files.
  ipc::Reply read_sealed(std::uint64_t rid) {
    Probe p = make_probe("http|fetch_read_body", {{"rid", rid}});
    // Asks for sealed pieces; a reply may still be of another kind, such as an empty closing
    // piece, so callers check it.
    p.call.sealed_bodies = true;
    router_->route(p.call, "k");
    return p.wait();
  }
  // The bytes of a sealed answer's pieces; fails the test when one is not sealed at its size.
  static std::string sealed_bytes(const ipc::Reply& r) {
    EXPECT_EQ(r.kind, ipc::Reply::Kind::Sealed) << r.error;
    if (r.kind != ipc::Reply::Kind::Sealed) return {};
    std::string out;
    for (const auto& piece : *r.sealed) {
      // An empty piece adds nothing, so its file is not looked at.
      if (piece.size == 0) continue;
      EXPECT_TRUE(services::is_sealed(piece.fd.get()));
      std::string bytes(piece.size, '\0');
      EXPECT_EQ(pread(piece.fd.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
      out += bytes;
    }
    return out;
  }
  json ok(const std::string& command, json args) {
    ipc::Reply r = call(command, std::move(args));
    // EXPECT, because gtest's ASSERT macros work only in functions that return void.
    EXPECT_EQ(r.kind, ipc::Reply::Kind::Json) << command << ": " << r.error;
    return r.json;
  }
  std::uint64_t fetch(const std::string& url, const std::string& method = "GET") {
    json rid = ok("fetch", {{"method", method}, {"url", url}, {"headers", json::array()}});
    // A reply that is no number becomes 0, where get() would throw.
    return rid.is_number() ? rid.get<std::uint64_t>() : 0;
  }
  // Reads the body to its end; counts the pieces.
  std::string read_all(std::uint64_t rid, int* pieces = nullptr) {
    std::string body;
    // Bounds the loop in case no piece is ever marked last.
    for (int guard = 0; guard < 100000; ++guard) {
      ipc::Reply r = call("fetch_read_body", {{"rid", rid}});
      if (r.kind != ipc::Reply::Kind::Bytes) {
        ADD_FAILURE() << "read failed: " << r.error;
        break;
      }
      // An empty closing piece is not counted, so the number tells how many pieces brought data.
      if (!r.bytes.empty() && pieces) ++*pieces;
      body.append(r.bytes.begin(), r.bytes.end());
      if (r.last) return body;
      // Only the last piece may be empty: a read with nothing to give yet has to wait, not answer.
      EXPECT_FALSE(r.bytes.empty()) << "an empty piece that is not the last";
    }
    return body;
  }
  // name must be given in lower case, since only the header's side is lowered. The first match
  // wins, and a missing header gives an empty string.
  static std::string header_of(const json& head, const std::string& name) {
    for (const auto& h : head["headers"])
      if (authority::ascii_lower(h[0].get<std::string>()) == name) return h[1];
    return {};
  }

  HttpFixture outside_;
  HttpFixture server_;
  authority::CommandAuthority authority_;
  services::HttpService* http_ = nullptr;
  std::unique_ptr<ipc::Router> router_;
};

TEST_F(services_http, FetchSendsAndStreamsTheBodyToItsEnd) {
  auto rid = fetch(server_.url("/text"));
  json head = ok("fetch_send", {{"rid", rid}});
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["statusText"], "OK");
  EXPECT_EQ(head["url"], server_.url("/text"));
  // The body is read under the same id that the request had.
  EXPECT_EQ(head["rid"], rid);
  EXPECT_EQ(header_of(head, "content-type"), "text/plain");
  EXPECT_EQ(read_all(rid), "hello");
  EXPECT_EQ(http_->transfers().resource_count(), 0u);  // the end frees the response
}

TEST_F(services_http, NotFoundResolvesLikeAnyAnswer) {
  auto rid = fetch(server_.url("/missing"));
  json head = ok("fetch_send", {{"rid", rid}});
  // An HTTP error status is still an answer: it arrives as a head with a readable body, not as an
  // error reply.
  EXPECT_EQ(head["status"], 404);
  EXPECT_EQ(head["statusText"], "Not Found");
  EXPECT_EQ(read_all(rid), "nope");
}

TEST_F(services_http, ChunkedBodyIsReassembledByteForByte) {
  // 48 times the 64 KiB pause mark plus 17 bytes, so the body is far longer than what is held
  // before a pause, and its end falls on no round boundary.
  const std::size_t n = 3 * 1024 * 1024 + 17;
  auto rid = fetch(server_.url("/pattern/" + std::to_string(n)));
  ok("fetch_send", {{"rid", rid}});
  int pieces = 0;
  std::string body = read_all(rid, &pieces);
  EXPECT_EQ(body.size(), n);
  // A plain comparison inside EXPECT_TRUE, as EXPECT_EQ would print megabytes on a mismatch.
  EXPECT_TRUE(body == pattern(n)) << "the body differs";
  EXPECT_GT(pieces, 1);
}

TEST_F(services_http, RedirectInsideTheScopeIsFollowed) {
  auto rid = fetch(server_.url("/to-text"));
  json head = ok("fetch_send", {{"rid", rid}});
  EXPECT_EQ(head["status"], 200);
  // The head names the address the answer came from, not the one asked for.
  EXPECT_EQ(head["url"], server_.url("/text"));
  EXPECT_EQ(read_all(rid), "hello");
}

TEST_F(services_http, RedirectToAHostOutsideTheScopeIsRefused) {
  auto rid = fetch(server_.url("/to-outside"));
  // The first address is in scope, so fetch accepts it. The redirect target becomes known while
  // sending and is checked then, so the refusal shows up here.
  ipc::Reply r = call("fetch_send", {{"rid", rid}});
  EXPECT_EQ(error_of(r), "url not allowed on the configured scope: http://127.0.0.1:" +
                             std::to_string(outside_.port) + "/text");
  // The check comes before the connection: the second server must not see even one request.
  EXPECT_EQ(outside_.hits, 0);
}

TEST_F(services_http, CredentialsStayWithTheirOrigin) {
  // Both servers are put in scope here. Otherwise the redirect would be refused and nothing would
  // show which headers cross to the other origin.
  authority_.set_command_scope(1, {{json{{"url", server_.url("/**")}}, json{{"url", outside_.url("/**")}}}, {}});
  json sent = json::array({json::array({"Authorization", "Basic a"}), json::array({"Proxy-Authorization", "Basic b"}),
                           json::array({"Cookie", "c=1"}), json::array({"X-App-Token", "secret"}),
                           json::array({"X-Probe", "kept"})});
  struct Case {
    std::string path;
    bool other_origin;
  } cases[] = {{"/to-credentials", false}, {"/to-outside-credentials", true}};
  for (const auto& c : cases) {
    json rid = ok("fetch", {{"method", "GET"}, {"url", server_.url(c.path)}, {"headers", sent}});
    json head = ok("fetch_send", {{"rid", rid}});
    ASSERT_EQ(head["status"], 200) << c.path;
    for (const char* h : {"authorization", "proxy-authorization", "cookie", "x-app-token"})
      EXPECT_EQ(header_of(head, std::string("x-seen-") + h) == "-", c.other_origin) << c.path << " " << h;
    // An ordinary header goes along to either server.
    EXPECT_EQ(header_of(head, "x-seen-x-probe"), "kept") << c.path;
    read_all(rid);
  }
}

TEST_F(services_http, RefusedUrlsSendNothing) {
  std::string port = std::to_string(server_.port);
  struct Case {
    std::string url, error;
  } cases[] = {
      {"ftp://127.0.0.1:" + port + "/text", "scheme ftp not supported"},
      {"http://user:pw@127.0.0.1:" + port + "/text",
       "url not allowed on the configured scope: http://user:pw@127.0.0.1:" + port + "/text"},
      {"http://@127.0.0.1:" + port + "/text", "url not allowed on the configured scope: http://127.0.0.1:" + port + "/text"},
      {"http://localhost:" + port + "/text", "url not allowed on the configured scope: http://localhost:" + port + "/text"},
      {"HTTP://127.0.0.1:" + port + "/a/../text#x", ""},  // allowed: the parsed form is inside
  };
  for (const auto& c : cases) {
    // Only the URL is given; method and headers may be left out.
    ipc::Reply r = call("fetch", {{"url", c.url}});
    // An empty error marks the case that must be accepted.
    if (c.error.empty()) EXPECT_EQ(r.kind, ipc::Reply::Kind::Json) << c.url << ": " << r.error;
    else EXPECT_EQ(error_of(r), c.error) << c.url;
  }
  // This holds for the accepted URL too, because fetch only prepares a request and nothing goes
  // out before fetch_send.
  EXPECT_EQ(server_.hits, 0);
}

TEST_F(services_http, DataUrlIsAnsweredLocally) {
  auto rid = fetch("data:text/plain;base64,aGVsbG8gd29ybGQ=");
  json head = ok("fetch_send", {{"rid", rid}});
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(header_of(head, "content-type"), "text/plain");
  EXPECT_EQ(read_all(rid), "hello world");
  // Without a media type a data: URL counts as text/plain in US-ASCII, and %20 is decoded to a
  // space.
  auto plain = fetch("data:,a%20b");
  head = ok("fetch_send", {{"rid", plain}});
  EXPECT_EQ(header_of(head, "content-type"), "text/plain;charset=US-ASCII");
  EXPECT_EQ(read_all(plain), "a b");
}

// The final piece says so and frees the body: the page needs no closing read.
TEST_F(services_http, TheLastPieceEndsTheBody) {
  auto small = fetch(server_.url("/text"));
  ok("fetch_send", {{"rid", small}});
  ipc::Reply piece;
  // Ends on the last piece or on an error; the assertion after it tells the two apart.
  do piece = call("fetch_read_body", {{"rid", small}});
  while (piece.kind == ipc::Reply::Kind::Bytes && !piece.last);
  ASSERT_EQ(piece.kind, ipc::Reply::Kind::Bytes) << piece.error;
  EXPECT_EQ(http_->transfers().resource_count(), 0u);
  // The id died with the last piece, so one more read is an error and not an empty piece.
  EXPECT_EQ(error_of(call("fetch_read_body", {{"rid", small}})), "resource id " + std::to_string(small) + " is invalid");

  auto local = fetch("data:,abc");
  ok("fetch_send", {{"rid", local}});
  // A data: body is already complete, so one read gives all of it and is marked last.
  ipc::Reply whole = call("fetch_read_body", {{"rid", local}});
  EXPECT_TRUE(whole.last);
  EXPECT_EQ(std::string(whole.bytes.begin(), whole.bytes.end()), "abc");
}

// The bulk path: a body asked for in memory files comes in pieces of the
// piece size when its length is announced, each saying how much is still to
// come, and as it arrives when it is not; either kind of read serves either
// kind of body.
TEST_F(services_http, BulkBodiesComeInSealedMemoryFiles) {
  // The fixture changes only pause_at, so the default piece size is the one in force.
  const std::size_t piece_size = services::HttpService::default_options().sealed_piece;
  // The sizes sit around the piece boundary: one byte short of a piece, exactly one piece, and two
  // pieces plus a single byte, next to one not derived from the piece size.
  for (std::size_t size : {std::size_t{5000003}, piece_size - 1, piece_size, 2 * piece_size + 1}) {
    SCOPED_TRACE(size);
    auto sized = fetch(server_.url("/sized/" + std::to_string(size)));
    ok("fetch_send", {{"rid", sized}, {"bulk", true}});
    std::string body;
    for (int guard = 0; guard < 100; ++guard) {
      ipc::Reply r = read_sealed(sized);
      if (r.kind != ipc::Reply::Kind::Sealed) {  // an empty closing piece
        EXPECT_TRUE(r.kind == ipc::Reply::Kind::Bytes && r.last && r.bytes.empty()) << r.error;
        break;
      }
      body += sealed_bytes(r);
      if (r.last) {
        EXPECT_EQ(r.announced_rest, 0u);
        break;
      }
      // Every piece before the last is exactly the piece size: the page maps them one after another.
      for (const auto& piece : *r.sealed) EXPECT_EQ(piece.size, piece_size);
      // Compared after this reply's bytes were added. With one piece a reply, a body of two pieces
      // and one byte announces a piece plus one byte, then 1, then 0 on the last.
      EXPECT_EQ(r.announced_rest, size - body.size());
    }
    EXPECT_EQ(body, pattern(size));
    EXPECT_EQ(http_->transfers().resource_count(), 0u);
  }

  // /pattern is sent chunked and so has no length to announce; the pieces may have any size, and
  // only the joined bytes are compared.
  auto chunked = fetch(server_.url("/pattern/3000000"));
  ok("fetch_send", {{"rid", chunked}, {"bulk", true}});
  std::string body;
  for (int guard = 0; guard < 10000; ++guard) {
    ipc::Reply r = read_sealed(chunked);
    body += sealed_bytes(r);
    // On a reply of another kind sealed_bytes() has already reported the failure, so the loop only
    // has to stop.
    if (r.last || r.kind != ipc::Reply::Kind::Sealed) break;
  }
  EXPECT_EQ(body, pattern(3000000));

  // Sent for bulk but read with ordinary reads: once with a size below 128 KiB, once with one that
  // spans three pieces.
  for (std::size_t size : {std::size_t{70001}, 2 * piece_size + 3}) {
    auto bulk_over_scheme = fetch(server_.url("/sized/" + std::to_string(size)));
    ok("fetch_send", {{"rid", bulk_over_scheme}, {"bulk", true}});
    EXPECT_EQ(read_all(bulk_over_scheme), pattern(size));
  }

  // The other way round: sent without bulk and then read in sealed pieces.
  auto plain_over_bulk = fetch(server_.url("/sized/999"));
  ok("fetch_send", {{"rid", plain_over_bulk}});
  body.clear();
  for (int guard = 0; guard < 100; ++guard) {
    ipc::Reply r = read_sealed(plain_over_bulk);
    body += sealed_bytes(r);
    if (r.last || r.kind != ipc::Reply::Kind::Sealed) break;
  }
  EXPECT_EQ(body, pattern(999));

  auto local = fetch("data:,abc");
  ok("fetch_send", {{"rid", local}, {"bulk", true}});
  ipc::Reply data = read_sealed(local);
  EXPECT_TRUE(data.last);
  EXPECT_EQ(sealed_bytes(data), "abc");
}

// A memory-file body dropped while its pieces are being written, read or
// not, leaves nothing behind, and the next body still comes whole.
// An encoded body's announced length is that of its encoding, not of the
// bytes libcurl decodes from it: such a body is read as one without a length
// (no room made for the wrong size), byte for byte.
TEST_F(services_http, AnEncodedBodyIsReadAsOneWithoutALength) {
  const std::size_t size = 12u << 20;  // about 6 MiB encoded
  auto rid = fetch(server_.url("/brotli/" + std::to_string(size)));
  ipc::Reply head = call("fetch_send", {{"rid", rid}, {"bulk", true}});
  ASSERT_EQ(head.kind, ipc::Reply::Kind::Json) << head.error;
  std::string body;
  for (int guard = 0; guard < 10000; ++guard) {
    ipc::Reply r = read_sealed(rid);
    if (r.kind != ipc::Reply::Kind::Sealed) {
      EXPECT_TRUE(r.kind == ipc::Reply::Kind::Bytes && r.last && r.bytes.empty()) << r.error;
      break;
    }
    // The response does have a Content-Length, but it counts encoded bytes, so nothing may be
    // announced from it.
    EXPECT_EQ(r.announced_rest, 0u);
    // A sealed reply without pieces is allowed only at the end; earlier it would mean memory was
    // set up ahead of the data.
    EXPECT_FALSE(r.sealed->empty() && !r.last) << "room made before " << body.size() << " bytes";
    body += sealed_bytes(r);
    if (r.last) break;
  }
  EXPECT_EQ(body.size(), size);
  EXPECT_TRUE(body == half_random(size));
  EXPECT_EQ(http_->transfers().resource_count(), 0u);
}

TEST_F(services_http, BulkBodiesDroppedMidwayLeaveNothingBehind) {
  const std::size_t piece_size = services::HttpService::default_options().sealed_piece;
  const std::string path = "/sized/" + std::to_string(3 * piece_size + 5);
  // Six rounds pair both choices below. Odd rounds read one reply first; rounds 0 and 3 use
  // fetch_cancel and the others fetch_cancel_body. So each command is tried on a body that was
  // read from and on one that was not.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    auto rid = fetch(server_.url(path));
    ok("fetch_send", {{"rid", rid}, {"bulk", true}});
    if (round % 2) {
      ipc::Reply first = read_sealed(rid);
      ASSERT_EQ(first.kind, ipc::Reply::Kind::Sealed) << first.error;
      // Whatever length the first reply has, it must be the beginning of the body. Calling
      // sealed_bytes() twice is fine, since it reads from a fixed offset.
      EXPECT_EQ(sealed_bytes(first), pattern(3 * piece_size + 5).substr(0, sealed_bytes(first).size()));
    }
    ok(round % 3 ? "fetch_cancel_body" : "fetch_cancel", {{"rid", rid}});
    EXPECT_EQ(http_->transfers().resource_count(), 0u);
  }
  // A fresh body after the six dropped ones must not contain or lack any bytes because of them.
  auto rid = fetch(server_.url(path));
  ok("fetch_send", {{"rid", rid}, {"bulk", true}});
  std::string body;
  for (int guard = 0; guard < 100; ++guard) {
    ipc::Reply r = read_sealed(rid);
    if (r.kind != ipc::Reply::Kind::Sealed) break;
    body += sealed_bytes(r);
    if (r.last) break;
  }
  EXPECT_EQ(body, pattern(3 * piece_size + 5));

  // One left arriving as the service goes away.
  ok("fetch_send", {{"rid", fetch(server_.url(path))}, {"bulk", true}});
}

TEST_F(services_http, CancelBeforeSendDropsTheRequest) {
  auto rid = fetch(server_.url("/text"));
  // A cancel that works answers with JSON null.
  EXPECT_EQ(ok("fetch_cancel", {{"rid", rid}}), nullptr);
  EXPECT_EQ(error_of(call("fetch_send", {{"rid", rid}})), "resource id " + std::to_string(rid) + " is invalid");
  // fetch alone contacts no server, so a request cancelled before fetch_send leaves no trace
  // there.
  EXPECT_EQ(server_.hits, 0);
}

TEST_F(services_http, CancelOfABodyFreesIt) {
  // Far more than the pause mark, so that one read does not take the body to its end.
  auto rid = fetch(server_.url("/pattern/8000000"));
  ok("fetch_send", {{"rid", rid}});
  ipc::Reply first = call("fetch_read_body", {{"rid", rid}});
  ASSERT_EQ(first.kind, ipc::Reply::Kind::Bytes) << first.error;
  EXPECT_FALSE(first.bytes.empty());
  EXPECT_EQ(ok("fetch_cancel_body", {{"rid", rid}}), nullptr);
  // The cancelled id is treated like one that was never given out.
  EXPECT_EQ(error_of(call("fetch_read_body", {{"rid", rid}})), "resource id " + std::to_string(rid) + " is invalid");
  EXPECT_EQ(http_->transfers().resource_count(), 0u);
}

TEST_F(services_http, BodyNobodyReadsIsFreedOnceIdle) {
  auto rid = fetch(server_.url("/pattern/8000000"));
  ok("fetch_send", {{"rid", rid}});
  // A request that is never sent takes up a resource too, hence the count of 2 below.
  auto unsent = fetch(server_.url("/text"));
  EXPECT_EQ(http_->transfers().resource_count(), 2u);
  // sweep() is told the time, so a moment one hour ahead makes both entries idle without any
  // waiting.
  http_->transfers().sweep(std::chrono::steady_clock::now() + std::chrono::hours(1));
  EXPECT_EQ(http_->transfers().resource_count(), 0u);
  EXPECT_NE(call("fetch_read_body", {{"rid", rid}}).kind, ipc::Reply::Kind::Bytes);
  EXPECT_NE(call("fetch_send", {{"rid", unsent}}).kind, ipc::Reply::Kind::Json);
}

TEST_F(services_http, RequestBodyTravelsAsRawBytesAfterTheJsonPart) {
  // Holds bytes of all values, so a conversion to text anywhere on the way would show.
  std::string body = pattern(100000);
  body[10] = '\0';  // NUL bytes in the body are fine: only the first one frames
  // The method is given in lower case and must still reach the server's POST route.
  std::string header = json{{"method", "post"},
                            {"url", server_.url("/echo")},
                            {"headers", json::array({json::array({"X-Probe", "caf\xc3\xa9"}),
                                                      json::array({"Content-Type", "application/x-test"})})}}
                           .dump();
  ipc::Bytes frame(header.begin(), header.end());
  // The first zero byte ends the JSON part. dump() escapes control characters, so the JSON text
  // cannot contain one itself.
  frame.push_back(0);
  frame.insert(frame.end(), body.begin(), body.end());
  // No JSON arguments: the frame brings them.
  ipc::Reply created = call("fetch", nullptr, frame);
  ASSERT_EQ(created.kind, ipc::Reply::Kind::Json) << created.error;
  auto rid = created.json.get<std::uint64_t>();
  json head = ok("fetch_send", {{"rid", rid}});
  EXPECT_EQ(header_of(head, "x-echo"), "caf\xc3\xa9");  // U+00E9 went out as one byte and came back as it
  EXPECT_EQ(header_of(head, "content-type"), "application/x-test");
  EXPECT_TRUE(read_all(rid) == body);
}

TEST_F(services_http, HeadersThatCouldSplitTheRequestAreRefused) {
  // A CR LF inside a value would end the header line and begin another. fetch refuses it, before
  // anything is sent.
  ipc::Reply r = call("fetch", {{"url", server_.url("/text")}, {"headers", json::array({json::array({"X-A", "1\r\nHost: evil"})})}});
  EXPECT_EQ(error_of(r), "invalid header value for X-A");
  // A space is not allowed in a header name, and the error repeats the name as it was given.
  r = call("fetch", {{"url", server_.url("/text")}, {"headers", json::array({json::array({"Bad Name", "1"})})}});
  EXPECT_EQ(error_of(r), "invalid header name Bad Name");
}

}  // namespace
}  // namespace dw::test
