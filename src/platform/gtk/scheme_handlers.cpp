/*
 * Serves two custom schemes: embedded assets are answered within the handler, while command calls
 * make a round trip between threads. An ipc request becomes a ChannelRequest for the intake, whose
 * thread reads and parses the body; the decoded call comes back to the main loop for routing, and
 * the reply is brought there too before WebKit is answered. Both handlers get the SchemeContext as
 * a raw pointer, so it must outlive their registration, and its router must outlive the calls
 * still under way.
 */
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
#include <type_traits>
#include <variant>

#include "dw_config.gen.h"

namespace dw::gtk {

namespace {

// Finishes a request for the page's files with a status, headers and a body.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
            const std::string& allow_origin, const char* csp) {
  // The stream takes its own reference to the bytes, so the caller may drop its reference as soon
  // as this function returns.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp);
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
  // The pointer is taken from the vector in its final place on the heap. WebKit may still read it
  // after this handler has returned; the callback deletes the vector with the last reference.
  GBytes* body = g_bytes_new_with_free_func(body_vec->data(), body_vec->size(),
                                            [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                            body_vec);
  // An empty policy is passed as null, which makes finish leave the header out instead of sending
  // an empty one.
  finish(request, res.status, content_type.empty() ? "text/html" : content_type.c_str(), body, ctx->app_origin,
         csp.empty() ? nullptr : csp.c_str());
  g_bytes_unref(body);
}

// Runs on the call intake's thread: nothing else touches the stream. Reads
// straight into the text, made `room` bytes long at once and grown by
// doubling while more comes, up to `limit`.
std::string read_body(GInputStream* in, std::size_t limit, std::size_t room) {
  std::string out;
  if (!in) return out;
  // At least one byte, since doubling zero would never grow. With limit 10 and room 4 the text is
  // 4, then 8, then 10 bytes long; with limit 0 the loop is never entered and the result is empty.
  out.resize(std::min(limit, std::max<std::size_t>(room, 1)));
  std::size_t got = 0;
  while (got < limit) {
    if (got == out.size()) out.resize(std::min(limit, out.size() * 2));
    std::size_t want = std::min<std::size_t>(out.size() - got, 1 << 20);
    gssize n = g_input_stream_read(in, out.data() + got, want, nullptr, nullptr);
    // Zero is the end of the stream and a negative count an error; either way the bytes read so
    // far are kept.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Cuts off the part that was made ready but not filled, so the length is the number of bytes
  // read.
  out.resize(got);
  return out;
}

// The answer as WebKit takes it; the body moves into GBytes without a copy.
void answer_ipc(WebKitURISchemeRequest* request, ipc::ChannelResponse answer) {
  // The body is one of several types. Each is moved into a heap object of its own type, so that
  // the matching delete runs when the last reference to the bytes is dropped.
  GBytes* body = std::visit(
      [](auto& held) {
        using Held = std::decay_t<decltype(held)>;
        auto* kept = new Held(std::move(held));
        return g_bytes_new_with_free_func(kept->data(), kept->size(), [](gpointer p) { delete static_cast<Held*>(p); },
                                          kept);
      },
      answer.body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

// Carries a decoded call from the intake's thread to the UI thread; deleted by the source's
// destroy callback once route has returned.
struct PendingRoute {
  const ipc::Router* router;
  ipc::Call call;
  std::string key;
};

// Carries a reply to the UI thread, together with the request reference taken in serve_ipc_scheme,
// which is released when this is deleted.
struct PendingAnswer {
  WebKitURISchemeRequest* request;
  ipc::Reply reply;
  std::string origin;
};

// WebKit's request as the channel's plain value: the body stays in WebKit's
// stream until the intake reads it.
ipc::ChannelRequest channel_request(WebKitURISchemeRequest* request, const std::string& app_origin) {
  ipc::ChannelRequest out;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  out.uri = uri ? uri : "";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer list) {
          static_cast<ipc::HeaderList*>(list)->emplace_back(name, value);
        },
        &out.headers);
  }
  // Read now, on the UI thread, because it touches the view; it also records the page shown when
  // the request arrived, not a later one.
  out.caller = caller_of_view(webkit_uri_scheme_request_get_web_view(request), app_origin);
  // Shared ownership lets the reader below be copied and keeps the stream open until the last copy
  // is gone. A shared_ptr made with a deleter calls it even for a null pointer, hence the check.
  std::shared_ptr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request), [](GInputStream* in) {
    if (in) g_object_unref(in);
  });
  out.body = [body](std::size_t limit, std::size_t room) { return read_body(body.get(), limit, room); };
  return out;
}

void serve_ipc_scheme(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* ctx = static_cast<SchemeContext*>(user_data);
#ifdef DW_AUTOMATION
  // Start-up benchmark of the test build: the page's first call ends the run.
  if (g_getenv("DW_EXIT_ON_FIRST_CALL")) std::_Exit(0);
#endif
  ipc::ChannelRequest call = channel_request(request, ctx->app_origin);

  // Keeps the request alive until it is answered, which happens after this handler returns. The
  // one reference pays for one reply: the destroy callback below releases it.
  g_object_ref(request);
  std::string origin = ctx->app_origin;
  auto responder = std::make_shared<ipc::Responder>([request, origin](ipc::Reply reply) {
    auto* pending = new PendingAnswer{request, std::move(reply), origin};
    // Runs the callback at once when the calling thread already owns the main context, otherwise
    // queues it there, so the responder can be called from either side.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<PendingAnswer*>(data);
          answer_ipc(p->request, ipc::channel_response(std::move(p->reply), p->origin));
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
  const ipc::Router* router = ctx->router;
  ctx->intake->take(std::move(call), std::move(responder), [router](ipc::Call decoded, std::string key) {
    auto* pending = new PendingRoute{router, std::move(decoded), std::move(key)};
    // Sources of equal priority run in the order they were attached, which keeps the calls in
    // order; giving some calls another priority would break that.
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

// Without a view the caller stays at its defaults: no labels, no page and no check for a local
// page. A label that is not set on the view likewise leaves its field as it was.
ipc::CallerInfo caller_of_view(WebKitWebView* view, const std::string& app_origin) {
  ipc::CallerInfo caller;
  if (!view) return caller;
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "dw-window-label")))
    caller.window_label = label;
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "dw-webview-label")))
    caller.webview_label = label;
  if (const char* page = webkit_web_view_get_uri(view)) caller.page_url = page;
  caller.local = ipc::is_app_page(caller.page_url, app_origin);
  return caller;
}

void register_schemes(WebKitWebContext* web_context, SchemeContext* ctx) {
  std::string app_scheme(config::kAppScheme);
  std::string ipc_scheme(config::kIpcScheme);
  // Made before the schemes are registered, since serve_ipc_scheme uses it unchecked. An intake
  // already there is kept, so registering a second context with the same ctx shares it.
  if (!ctx->intake) ctx->intake = std::make_unique<ipc::ChannelIntake>(ipc_scheme, ctx->app_origin);
  webkit_web_context_register_uri_scheme(web_context, app_scheme.c_str(), serve_app_scheme, ctx, nullptr);
  webkit_web_context_register_uri_scheme(web_context, ipc_scheme.c_str(), serve_ipc_scheme, ctx, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // The page and the ipc scheme are different origins, so the page's calls are cross-origin
  // requests and need the scheme to be enabled for CORS.
  for (const auto& s : {app_scheme, ipc_scheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, s.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.c_str());
  }
}

}  // namespace dw::gtk
