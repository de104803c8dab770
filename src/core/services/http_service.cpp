/*
 * Checks the page's commands and passes them to the transfers object, which does the fetching and
 * streaming. A fetch is unpacked, its method and headers are validated and its URL is tested
 * against the caller's scope before a transfer is created; the rid it resolves with is what the
 * send, read and cancel commands then name. Bad input throws CommandError. No per-request state is
 * kept here.
 */
#include "core/services/http_service.h"

#include <algorithm>
#include <array>

#include "dw_config.gen.h"
#include "core/authority/http_scope.h"
#include "core/authority/url_encoding.h"
#include "core/ipc/args.h"
#include "core/ipc/json_limits.h"
#include "core/services/data_url.h"
#include "core/services/header_text.h"

namespace dw::services {

namespace {

using ipc::CommandError;

bool is_token_char(char c) {
  if (authority::is_ascii_alpha(c) || authority::is_ascii_digit(c)) return true;
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return extra.find(c) != std::string_view::npos;
}

// An empty string is refused explicitly, since all_of is true for an empty range.
bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

// Headers that belong to the connection, not to the page: libcurl sets them.
bool is_connection_header(const std::string& lower) {
  // The names are lower case and compared exactly, so the caller must lower the name first.
  static constexpr std::array<std::string_view, 11> names = {
      "host", "content-length", "transfer-encoding", "connection", "keep-alive", "upgrade",
      "te", "trailer", "expect", "accept-encoding", "proxy-connection"};
  return std::find(names.begin(), names.end(), lower) != names.end();
}

// Known methods come back in upper case ("get" becomes "GET"), while others keep their spelling
// ("Foo" stays "Foo"). The forbidden ones are compared in upper case, so "trace" is refused too.
std::string normalise_method(const std::string& method) {
  if (!is_token(method)) throw CommandError("invalid HTTP method " + method);
  std::string upper = method;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "CONNECT" || upper == "TRACE" || upper == "TRACK")
    throw CommandError("HTTP method " + method + " is not allowed");
  for (std::string_view m : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH"})
    if (upper == m) return upper;
  return method;
}

HeaderList read_headers(const ipc::Args& args) {
  HeaderList out;
  const auto* v = args.find("headers");
  if (!v || v->is_null()) return out;
  if (!v->is_array()) args.type_error("headers", *v, "a sequence of [name, value] pairs");
  for (const auto& pair : *v) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      args.type_error("headers", pair, "a [name, value] pair of strings");
    std::string name = pair[0].get<std::string>();
    auto value = utf8_to_latin1(pair[1].get<std::string>());
    if (!is_token(name)) throw CommandError("invalid header name " + name);
    // The explicit length 3 keeps the NUL in the searched set; without it the literal would end
    // there. CR or LF in a value could start a new header line.
    if (!value || value->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      throw CommandError("invalid header value for " + name);
    // Dropped silently, but only after validation: a malformed "Host" value still fails the whole
    // request.
    if (is_connection_header(authority::ascii_lower(name))) continue;
    out.emplace_back(std::move(name), std::move(*value));
  }
  return out;
}

}  // namespace

HttpTransfers::Options HttpService::default_options() {
  HttpTransfers::Options o;
  o.policy.user_agent = std::string(config::kProductName) + "/" + std::string(config::kVersion);
  return o;
}

HttpService::HttpService(HttpTransfers::Options options)
    : transfers_(std::make_unique<HttpTransfers>(std::move(options))) {}

bool HttpService::handle(std::string_view command, ipc::Call& call) {
  if (command == "fetch") {
    fetch(call);
    return true;
  }
  if (command == "fetch_send") {
    ipc::Args args(call, command);
    std::uint64_t rid = args.required_u64("rid");
    // The responder goes along with the rid, so the answer is given by the transfers object, not
    // here.
    transfers_->send(rid, call.responder, args.optional_bool("bulk").value_or(false));
    return true;
  }
  if (command == "fetch_read_body") {
    std::uint64_t rid = ipc::Args(call, command).required_u64("rid");
    transfers_->read_body(rid, call.responder, call.sealed_bodies);
    return true;
  }
  if (command == "fetch_cancel" || command == "fetch_cancel_body") {
    std::uint64_t rid = ipc::Args(call, command).required_u64("rid");
    if (command == "fetch_cancel") transfers_->cancel(rid);
    else transfers_->cancel_body(rid);
    // Cancelling answers null itself, as neither cancel call is handed the responder.
    call.responder->resolve(nullptr);
    return true;
  }
  return false;
}

void HttpService::fetch(ipc::Call& call) {
  // A request with a body comes framed: JSON, NUL, raw body.
  nlohmann::json header;
  std::optional<ipc::Bytes> body;
  if (call.bytes) {
    const ipc::Bytes& frame = *call.bytes;
    // The first NUL ends the JSON, which cannot hold a raw one; later NULs belong to the body. The
    // frame {} NUL a NUL b gives the header {} and a three-byte body.
    auto nul = std::find(frame.begin(), frame.end(), std::uint8_t{0});
    if (nul == frame.end()) throw CommandError("invalid args for command `fetch`: the bytes payload has no JSON part");
    // Nesting depth is checked on the raw text, before the parser builds anything from it.
    if (auto too_deep = ipc::json_depth_refusal(
            std::string_view(reinterpret_cast<const char*>(frame.data()), static_cast<std::size_t>(nul - frame.begin()))))
      throw CommandError("invalid args for command `fetch`: " + *too_deep);
    // With exceptions off, a syntax error yields a discarded value, which the next line turns into
    // a CommandError.
    header = nlohmann::json::parse(frame.begin(), nul, nullptr, false);
    if (header.is_discarded()) throw CommandError("invalid args for command `fetch`: the JSON part does not parse");
    // A frame that ends at the NUL gives a body that is present but empty, unlike the no-body case
    // below.
    body = ipc::Bytes(nul + 1, frame.end());
  } else {
    header = call.args;
  }
  ipc::Args args(header, "fetch");
  std::string url_text = args.required_path("url");
  std::string method = normalise_method(args.optional_string("method").value_or("GET"));
  HeaderList headers = read_headers(args);

  authority::ResolvedScope scope;
  if (call.authority) scope = call.authority->resolve_scope("http", call.grants);
  auto check = authority::check_fetch_url(scope, url_text);
  if (check.kind == authority::FetchUrlCheck::Kind::Refused) throw CommandError(check.error);

  // Data URLs are answered without a network request. The method and headers have already been
  // validated by now, but they and any body go unused.
  if (check.kind == authority::FetchUrlCheck::Kind::Data) {
    auto content = decode_data_url(*check.url);
    if (!content) throw CommandError("invalid data URL");
    HttpResponseHead head;
    head.status = 200;
    head.status_text = "OK";
    head.url = check.url->serialize_without_fragment();
    head.headers = {{"content-type", content->mime_type}};
    call.responder->resolve(transfers_->create_answered(std::move(head), std::move(content->body)));
    return;
  }
  if (check.url->has_userinfo())
    throw CommandError("url not allowed on the configured scope: " + check.url->serialize());

  HttpRequest request;
  request.method = std::move(method);
  // This moves the URL out of the check result, so every use of check.url must come before it.
  request.url = std::move(*check.url);
  request.headers = std::move(headers);
  request.body = std::move(body);
  // Every redirect hop passes the same scope as the first URL.
  auto in_scope = [scope = std::move(scope)](const authority::Url& u) { return authority::http_scope_refusal(scope, u); };
  // The scope moves into the predicate, which the transfer keeps for later hops after this call
  // has returned.
  call.responder->resolve(transfers_->create(std::move(request), std::move(in_scope)));
}

}  // namespace dw::services
