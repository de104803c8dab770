#include "platform/gtk/scheme_handlers.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dw_config.gen.h"
#include "core/ipc/stated_length.h"

namespace dw::gtk {

namespace {

// Marks the final piece of a streamed body, so the page needs no closing read.
constexpr const char* kLastPieceHeader = "DW-Last-Piece";

// Finishes a scheme request with a status, headers and a body.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const std::string& allow_origin, const char* csp = nullptr, bool last_piece = false) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp);
  if (last_piece) {
    soup_message_headers_append(headers, kLastPieceHeader, "1");
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", kLastPieceHeader);
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* ctx = static_cast<SchemeContext*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto res = assets::serve_asset(*ctx->app->assets, uri ? uri : "", ctx->app->app_config.content_security_policy,
                                 ctx->app_origin);
  std::string content_type = res.header("Content-Type");
  std::string csp = res.header("Content-Security-Policy");
  // The body moves into GBytes without a copy.
  auto* body_vec = new std::vector<std::uint8_t>(std::move(res.body));
  GBytes* body = g_bytes_new_with_free_func(body_vec->data(), body_vec->size(),
                                            [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                            body_vec);
  finish(request, res.status, content_type.empty() ? "text/html" : content_type.c_str(), body, ctx->app_origin,
         csp.empty() ? nullptr : csp.c_str());
  g_bytes_unref(body);
}

std::string query_value(const char* query, const char* key) {
  if (!query) return {};
  GHashTable* table = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
  if (!table) return {};
  std::string out;
  if (auto* v = static_cast<const char*>(g_hash_table_lookup(table, key))) out = v;
  g_hash_table_unref(table);
  return out;
}

// Runs on the call intake's thread: nothing else touches the stream. Reads
// straight into the text, made `first` bytes long at once (the announced
// length) and grown by doubling while more comes, up to `limit`.
std::string read_body(GInputStream* in, std::size_t limit, std::size_t first) {
  std::string out;
  if (!in) return out;
  out.resize(std::min(limit, std::max<std::size_t>(first, 1)));
  std::size_t got = 0;
  while (got < limit) {
    if (got == out.size()) out.resize(std::min(limit, out.size() * 2));
    std::size_t want = std::min<std::size_t>(out.size() - got, 1 << 20);
    gssize n = g_input_stream_read(in, out.data() + got, want, nullptr, nullptr);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

// The body's length as the call's address states it (core/ipc/stated_length.h,
// which the web process reads too); a number too large for a size is over
// every cap.
std::optional<std::size_t> announced_length(const char* query) {
  std::uint64_t n = 0;
  if (!dw_stated_body_length(query, &n)) return std::nullopt;
  return n > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(n);
}

void answer_ipc(WebKitURISchemeRequest* request, ipc::Reply reply, const std::string& origin) {
  switch (reply.kind) {
    case ipc::Reply::Kind::Json: {
      std::string text = reply.json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      GBytes* body = g_bytes_new(text.data(), text.size());
      finish(request, 200, "application/json", body, origin);
      g_bytes_unref(body);
      break;
    }
    case ipc::Reply::Kind::Bytes: {
      auto* vec = new ipc::Bytes(std::move(reply.bytes));
      GBytes* body = g_bytes_new_with_free_func(vec->data(), vec->size(),
                                                [](gpointer p) { delete static_cast<ipc::Bytes*>(p); }, vec);
      finish(request, 200, "application/octet-stream", body, origin, nullptr, reply.last);
      g_bytes_unref(body);
      break;
    }
    case ipc::Reply::Kind::Sealed:  // only the bulk path asks for these
      reply.error = "a sealed body cannot travel over the scheme";
      [[fallthrough]];
    case ipc::Reply::Kind::Error: {
      GBytes* body = g_bytes_new(reply.error.data(), reply.error.size());
      finish(request, 400, "text/plain; charset=utf-8", body, origin);
      g_bytes_unref(body);
      break;
    }
  }
}

struct PendingRoute {
  const ipc::Router* router;
  ipc::Call call;
  std::string key;
};

struct PendingAnswer {
  WebKitURISchemeRequest* request;
  ipc::Reply reply;
  std::string origin;
};

void serve_ipc_scheme(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* ctx = static_cast<SchemeContext*>(user_data);
#ifdef DW_AUTOMATION
  // Start-up benchmark of the test build: the page's first call ends the run.
  if (g_getenv("DW_EXIT_ON_FIRST_CALL")) std::_Exit(0);
#endif
  const char* uri_text = webkit_uri_scheme_request_get_uri(request);
  GUri* uri = g_uri_parse(uri_text ? uri_text : "", G_URI_FLAGS_ENCODED, nullptr);
  std::string command, key, kind;
  std::optional<std::size_t> announced;
  if (uri) {
    const char* path = g_uri_get_path(uri);
    if (path && *path == '/') ++path;
    if (path) {
      char* decoded = g_uri_unescape_string(path, nullptr);
      if (decoded) command = decoded;
      g_free(decoded);
    }
    key = query_value(g_uri_get_query(uri), "key");
    kind = query_value(g_uri_get_query(uri), "kind");
    announced = announced_length(g_uri_get_query(uri));
    g_uri_unref(uri);
  }

  ipc::Call call;
  call.command = command;
  call.caller = caller_of_view(webkit_uri_scheme_request_get_web_view(request), ctx->app_origin);
  // Local means: the page on screen came from our scheme, and the request says
  // so too (the Origin header, when WebKit sends one).
  bool local = call.caller.local;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) {
      if (ctx->app_origin != origin) local = false;
    }
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::strcmp(method, "POST") != 0) local = false;
  call.caller.local = local;

  g_object_ref(request);
  std::string origin = ctx->app_origin;
  call.responder = std::make_shared<ipc::Responder>([request, origin](ipc::Reply reply) {
    auto* pending = new PendingAnswer{request, std::move(reply), origin};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<PendingAnswer*>(data);
          answer_ipc(p->request, std::move(p->reply), p->origin);
          return G_SOURCE_REMOVE;
        },
        pending,
        [](gpointer data) {
          auto* p = static_cast<PendingAnswer*>(data);
          g_object_unref(p->request);
          delete p;
        });
  });
  // The body is read and parsed on the intake's thread; the call comes back
  // to the UI thread to be routed, in the order the calls came in.
  std::shared_ptr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request), [](GInputStream* in) {
    if (in) g_object_unref(in);
  });
  const ipc::Router* router = ctx->router;
  ctx->intake->submit(
      std::move(call), kind == "bytes", announced,
      [body, announced](std::size_t limit) { return read_body(body.get(), limit, announced ? limit : 64 << 10); },
      [router, key](ipc::Call decoded) {
        auto* pending = new PendingRoute{router, std::move(decoded), key};
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
              auto* p = static_cast<PendingRoute*>(data);
              p->router->route(std::move(p->call), p->key);
              return G_SOURCE_REMOVE;
            },
            pending, [](gpointer data) { delete static_cast<PendingRoute*>(data); });
      });
}

}  // namespace

ipc::CallerInfo caller_of_view(WebKitWebView* view, const std::string& app_origin) {
  ipc::CallerInfo caller;
  if (!view) return caller;
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "dw-window-label")))
    caller.window_label = label;
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "dw-webview-label")))
    caller.webview_label = label;
  if (const char* page = webkit_web_view_get_uri(view)) caller.page_url = page;
  caller.local = caller.page_url.rfind(app_origin + "/", 0) == 0 || caller.page_url == app_origin;
  return caller;
}

void register_schemes(WebKitWebContext* web_context, SchemeContext* ctx) {
  std::string app_scheme(config::kAppScheme);
  std::string ipc_scheme(config::kIpcScheme);
  if (!ctx->intake) ctx->intake = std::make_unique<ipc::CallIntake>();
  webkit_web_context_register_uri_scheme(web_context, app_scheme.c_str(), serve_app_scheme, ctx, nullptr);
  webkit_web_context_register_uri_scheme(web_context, ipc_scheme.c_str(), serve_ipc_scheme, ctx, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const auto& s : {app_scheme, ipc_scheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, s.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.c_str());
  }
}

}  // namespace dw::gtk
