#include "call_guard.h"

#include <string.h>

#include "core/ipc/stated_length.h"

static char *call_scheme; /* "ipc" */
static guint64 call_cap;

/* Whether a call may leave: it states its body's length, at most the cap.
 * Returning TRUE from "send-request" cancels the load, and the page's fetch
 * fails at once (an XMLHttpRequest with an error event); its body has not
 * left this process. */
static gboolean on_send_request(WebKitWebPage *page, WebKitURIRequest *request, WebKitURIResponse *redirected,
                                gpointer data) {
  (void)page;
  (void)redirected;
  (void)data;
  const char *uri = webkit_uri_request_get_uri(request);
  const char *scheme = uri ? g_uri_peek_scheme(uri) : NULL;
  if (!scheme || strcmp(scheme, call_scheme) != 0) return FALSE;
  GUri *parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, NULL);
  uint64_t length = 0;
  gboolean stated = parsed && dw_stated_body_length(g_uri_get_query(parsed), &length);
  if (parsed) g_uri_unref(parsed);
  return !stated || length > call_cap;
}

static void on_page_created(WebKitWebExtension *extension, WebKitWebPage *page, gpointer data) {
  (void)extension;
  (void)data;
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), NULL);
}

gboolean call_guard_start(WebKitWebExtension *extension, const char *scheme, guint64 cap) {
  if (!scheme || !g_ascii_isalpha(scheme[0])) return FALSE;
  for (const char *c = scheme; *c; c++)
    if (!g_ascii_islower(*c) && !g_ascii_isdigit(*c) && !strchr("+-.", *c)) return FALSE;
  call_scheme = g_strdup(scheme);
  call_cap = cap;
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
  return TRUE;
}

/* The page's fetch, for calls: a call that states no length gets the size of
 * its body as one (text counts as the UTF-8 it is sent as, and goes as those
 * bytes); a body over the cap, or one whose size is not what the call
 * states, is answered 400 with the host's own text and never sent. Bodies it
 * cannot size (FormData, a stream), a Request, or an address it cannot read
 * go on as they are, to the rule above. Its members are taken before the
 * page's scripts run; the page may replace fetch, which leaves only the rule. */
static const char wrap_fetch_script[] =
    "(() => {\n"
    "  'use strict';\n"
    "  const original = window.fetch;\n"
    "  if (typeof original !== 'function') return;\n"
    "  const CAP = %" G_GUINT64_FORMAT ", SCHEME = '%s:', MIB = '' + Math.floor(CAP / 1048576);\n"
    "  const { Response: Answer, URL: Address, Blob: Bytes, URLSearchParams: Params, ArrayBuffer: Buffer } = window;\n"
    "  const apply = Reflect.apply, isView = Buffer.isView, encoder = new TextEncoder();\n"
    "  const INIT = ['method', 'headers', 'body', 'mode', 'credentials', 'cache', 'redirect', 'referrer',\n"
    "    'referrerPolicy', 'integrity', 'keepalive', 'signal', 'priority', 'duplex', 'window'];\n"
    "  const answer = (text) => Promise.resolve(new Answer(text, { status: 400,\n"
    "    headers: { 'Content-Type': 'text/plain; charset=utf-8' } }));\n"
    "  const sized = function (args) {\n"
    "    const [input, init] = args;\n"
    "    const pass = () => apply(original, this, args);\n"
    "    if (typeof input !== 'string' && !(input instanceof Address)) return pass();\n"
    "    let url, command;\n"
    "    try {\n"
    "      url = new Address(input);\n"
    "      if (url.protocol !== SCHEME) return pass();\n"
    "      command = decodeURIComponent(url.pathname.slice(1));\n"
    "    } catch {\n"
    "      return pass();\n"
    "    }\n"
    "    const named = url.search.slice(1).split('&').filter((p) => p === 'length' || p.startsWith('length='));\n"
    "    if (named.length > 1 || (named.length === 1 && !/^length=[0-9]+$/.test(named[0]))) return pass();\n"
    "    const stated = named.length === 1 ? Number(named[0].slice(7)) : null;\n"
    "    const copy = {};\n"
    "    if (init !== undefined && init !== null) {\n"
    "      if (typeof init !== 'object' && typeof init !== 'function') return pass();\n"
    "      for (const k of INIT) {\n"
    "        const v = init[k];\n"
    "        if (v !== undefined) copy[k] = v;\n"
    "      }\n"
    "    }\n"
    "    let body = copy.body ?? null, size;\n"
    "    if (body === null) size = 0;\n"
    "    else if (typeof body === 'string' || body instanceof Params) {\n"
    "      body = '' + body;\n"
    "      if (body.length > CAP) size = body.length; /* a UTF-16 unit is one byte or more */\n"
    "      else {\n"
    "        body = encoder.encode(body);\n"
    "        size = body.byteLength;\n"
    "        copy.body = body;\n"
    "      }\n"
    "    } else if (body instanceof Buffer || isView(body)) size = body.byteLength;\n"
    "    else if (body instanceof Bytes) size = body.size;\n"
    "    else return pass();\n"
    "    const refused = (why) => answer('command ' + command + ' refused: its body is ' + why);\n"
    "    if ((stated === null ? size : stated) > CAP) return refused('larger than ' + MIB + ' MiB');\n"
    "    if (stated !== null && size !== stated)\n"
    "      return refused((size > stated ? 'longer' : 'shorter') + ' than the ' + stated + ' bytes it announced');\n"
    "    let target = input;\n"
    "    if (stated === null) {\n"
    "      const base = url.hash ? url.href.slice(0, -url.hash.length) : url.href;\n"
    "      const joint = base.endsWith('?') ? '' : base.includes('?') ? '&' : '?';\n"
    "      target = base + joint + 'length=' + size + url.hash;\n"
    "    }\n"
    "    return apply(original, this, [target, copy]);\n"
    "  };\n"
    "  const fetch = function fetch(input, init) {\n"
    "    try {\n"
    "      return apply(sized, this, [arguments]);\n"
    "    } catch (error) {\n"
    "      return Promise.reject(error);\n"
    "    }\n"
    "  };\n"
    "  window.fetch = fetch;\n"
    "})();\n";

void call_guard_wrap_fetch(JSCContext *context) {
  if (!call_scheme) return;
  char *script = g_strdup_printf(wrap_fetch_script, call_cap, call_scheme);
  JSCValue *result = jsc_context_evaluate(context, script, -1);
  if (result) g_object_unref(result);
  g_free(script);
}
