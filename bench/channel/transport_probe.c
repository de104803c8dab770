/* Compares the two ways WebKitGTK can hand a page a large reply, in one
 * window: a custom-scheme response (what the ipc scheme does) and a script
 * message handler with reply answering an ArrayBuffer. Prints the time of each
 * for a 16 MiB body and what the page received ("kinds": bytes by the scheme,
 * byteLength and type by the handler).
 * Found with WebKitGTK 2.50: the scheme delivers every byte, read by WebKit
 * 8 KiB at a time; the handler's reply does not carry an ArrayBuffer at all
 * (the page gets a plain object), so it is no way for bodies.
 *   cc -O2 transport_probe.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0) && xvfb-run -a ./a.out [rounds] */
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include "probe_window.h"

#define SIZE (16u * 1024u * 1024u)

static guint8 *blob;
static JSCContext *jsc;
static int rounds = 7;

static const char *page =
    "<!doctype html><meta charset=utf-8><body><script>\n"
    "const med = (a) => { const s = [...a].sort((x, y) => x - y); return s[s.length >> 1]; };\n"
    "async function scheme() { const t = performance.now();\n"
    "  const r = await fetch('probeipc://localhost/blob', { method: 'POST', body: '{}' });\n"
    "  const b = await r.arrayBuffer(); return [performance.now() - t, b.byteLength]; }\n"
    "async function handler() { const t = performance.now();\n"
    "  const b = await window.webkit.messageHandlers.bytes.postMessage('blob');\n"
    "  const n = b && b.byteLength; return [performance.now() - t, n, Object.prototype.toString.call(b)]; }\n"
    "(async () => { const out = { scheme: [], handler: [], kinds: [] };\n"
    "  try { await scheme(); await handler();\n"
    "    for (let i = 0; i < ROUNDS; i++) { const s = await scheme(); const h = await handler();\n"
    "      out.scheme.push(s[0]); out.handler.push(h[0]); out.kinds.push([s[1], h[1], h[2]]); }\n"
    "    out.median = { scheme: med(out.scheme), handler: med(out.handler) };\n"
    "  } catch (e) { out.error = String(e); }\n"
    "  window.webkit.messageHandlers.done.postMessage(JSON.stringify(out)); })();\n"
    "</script>";

static void finish(WebKitURISchemeRequest *request, GBytes *body, const char *type) {
  GInputStream *stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(body));
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "probe://localhost");
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static void serve_page(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  GString *s = probe_page_text(page, rounds);
  GBytes *body = g_bytes_new(s->str, s->len);
  finish(request, body, "text/html");
  g_bytes_unref(body);
  g_string_free(s, TRUE);
}

static void serve_ipc(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  GBytes *body = g_bytes_new_static(blob, SIZE);
  finish(request, body, "application/octet-stream");
  g_bytes_unref(body);
}

static gboolean on_bytes(WebKitUserContentManager *m, JSCValue *message, WebKitScriptMessageReply *reply, gpointer d) {
  (void)m; (void)message; (void)d;
  if (!jsc) jsc = jsc_context_new();
  JSCValue *value = jsc_value_new_array_buffer(jsc, blob, SIZE, NULL, NULL);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

static gboolean on_load_failed(WebKitWebView *v, WebKitLoadEvent e, gchar *uri, GError *error, gpointer d) {
  (void)v; (void)e; (void)d;
  fprintf(stderr, "load of %s failed: %s\n", uri, error->message);
  exit(1);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) rounds = atoi(argv[1]);
  blob = g_malloc(SIZE);
  for (guint i = 0; i < SIZE; i++) blob[i] = (guint8)(i * 131);

  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "probe", serve_page, NULL, NULL);
  webkit_web_context_register_uri_scheme(context, "probeipc", serve_ipc, NULL, NULL);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "probe");
  webkit_security_manager_register_uri_scheme_as_secure(security, "probeipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "probe");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "probeipc");

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bytes", NULL);
  g_signal_connect(content, "script-message-with-reply-received::bytes", G_CALLBACK(on_bytes), NULL);
  WebKitWebView *view = probe_show(context, content, 60);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), NULL);
  gtk_main();
  return 0;
}
