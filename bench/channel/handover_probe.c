/* The floor of the bulk path's hand-over on this machine: a bare web view
 * whose web process extension (handover_probe_ext.c) asks the view, in one
 * user message, for a body that is already there, in a ready sealed memory
 * file, and maps it into the page (or copies it, as the bulk path does below
 * its least size for a mapping). What the page's fetch adds over curl can
 * be no less than this: it has the same hand-over after its HTTP transfer.
 * Prints, in ms (the extension's clock, microsecond steps), the medians of:
 *   big    one 16 MiB body
 *   mid    one 1 MiB body
 *   many   100 bodies of 50,000-50,099 bytes asked for at once
 *   empty  the round trip of an empty answer (mean of a group of 20)
 *   resumed  from the extension's call of the page's callback (which
 *          resolves a promise) to the page's code after its `await`
 * and of each row by how its bodies came ("mapped"/"copied", byKind), with
 * the step of the page's own timer (performance.now()). The page rests 60 ms
 * after each round, as the channel benchmark's page does while curl runs.
 *   cc -O2 handover_probe.c $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)
 *   xvfb-run -a ./a.out [rounds] <folder holding the built extension> */
#define _GNU_SOURCE
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "probe_window.h"

static int rounds = 9;
static GHashTable *files; /* size -> sealed memfd */

static const char *page =
    "<!doctype html><meta charset=utf-8><body><script>\n"
    "const med = (a) => { const s = [...a].sort((x, y) => x - y); return s[s.length >> 1]; };\n"
    "const now = () => window.__probe.now();\n"
    "let calledAt = 0;\n"
    "const get = (n) => new Promise((ok, fail) => window.__probe.get(n, (e, b, kind) => { calledAt = now();\n"
    "  if (e !== null) fail(new Error(e)); else if (b.byteLength !== n) fail(new Error('wrong size')); else ok(kind); }));\n"
    "async function one(n, kinds) { const t = now(); const kind = await get(n); const ms = now() - t;\n"
    "  (kinds[kind] = kinds[kind] || []).push(ms); return ms; }\n"
    "async function many(kinds) { const t = now();\n"
    "  const got = await Promise.all(Array.from({ length: 100 }, (_, i) => get(50000 + i))); const ms = now() - t;\n"
    "  const kind = got.every((k) => k === got[0]) ? got[0] : 'mixed'; (kinds[kind] = kinds[kind] || []).push(ms); return ms; }\n"
    "async function empty() { const t = now(); for (let i = 0; i < 20; i++) await get(0); return (now() - t) / 20; }\n"
    "async function resumed() { await get(0); return now() - calledAt; }\n"
    "function timerStep() { let step = Infinity; let last = performance.now();\n"
    "  for (let i = 0; i < 2000000 && step === Infinity; i++) { const t = performance.now(); if (t > last) step = t - last; last = t; }\n"
    "  for (let k = 0; k < 20; k++) { const a = performance.now(); let b = a; while (b === a) b = performance.now(); step = Math.min(step, b - a); }\n"
    "  return step; }\n"
    "(async () => { const out = { big: [], mid: [], many: [], empty: [], resumed: [], kinds: { big: {}, mid: {}, many: {} } };\n"
    "  try { const warm = {}; for (let i = 0; i < 3; i++) { await one(16777216, warm); await one(1048576, warm); await many(warm); await empty(); }\n"
    "    await new Promise((r) => setTimeout(r, 200));\n"
    "    for (let i = 0; i < ROUNDS; i++) {\n"
    "      out.big.push(await one(16777216, out.kinds.big)); out.mid.push(await one(1048576, out.kinds.mid));\n"
    "      out.many.push(await many(out.kinds.many)); out.empty.push(await empty()); out.resumed.push(await resumed());\n"
    "      await new Promise((r) => setTimeout(r, 60)); }\n"
    "    out.median = { big: med(out.big), mid: med(out.mid), many: med(out.many), empty: med(out.empty), resumed: med(out.resumed) };\n"
    "    out.resumedMax = Math.max(...out.resumed);\n"
    "    out.byKind = {}; for (const [row, kinds] of Object.entries(out.kinds))\n"
    "      for (const [kind, xs] of Object.entries(kinds)) out.byKind[`${row} ${kind}`] = { rounds: xs.length, median: med(xs), min: Math.min(...xs) };\n"
    "    out.pageTimerStepMs = timerStep();\n"
    "  } catch (e) { out.error = String(e); }\n"
    "  const { median, byKind, resumedMax, pageTimerStepMs, error } = out;\n"
    "  window.webkit.messageHandlers.done.postMessage(JSON.stringify({ median, byKind, resumedMax, pageTimerStepMs, error })); })();\n"
    "</script>";

/* A sealed memory file of `size` bytes, made before any round. */
static int ready_file(guint64 size) {
  int fd = memfd_create("probe-body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  guint8 *data = g_malloc(size);
  for (guint64 i = 0; i < size; i++) data[i] = (guint8)(i * 131 + (i >> 9));
  guint64 put = 0;
  while (put < size) {
    ssize_t n = pwrite(fd, data + put, size - put, (off_t)put);
    if (n <= 0) break;
    put += (guint64)n;
  }
  g_free(data);
  if (put != size || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

static gboolean on_message(WebKitWebView *view, WebKitUserMessage *message, gpointer d) {
  (void)view; (void)d;
  GVariant *params = webkit_user_message_get_parameters(message);
  if (g_strcmp0(webkit_user_message_get_name(message), "probe.get") != 0 || !params ||
      !g_variant_is_of_type(params, G_VARIANT_TYPE("(t)")))
    return FALSE;
  guint64 size = 0;
  g_variant_get(params, "(t)", &size);
  gpointer fd = g_hash_table_lookup(files, &size);
  if (size == 0 || !fd) {
    webkit_user_message_send_reply(message, webkit_user_message_new("probe.get", NULL));
    return TRUE;
  }
  GUnixFDList *list = g_unix_fd_list_new();
  g_unix_fd_list_append(list, GPOINTER_TO_INT(fd), NULL);
  webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list("probe.get", NULL, list));
  g_object_unref(list);
  return TRUE;
}

static void serve_page(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  GString *s = probe_page_text(page, rounds);
  gsize len = s->len;
  GInputStream *stream = g_memory_input_stream_new_from_data(g_string_free(s, FALSE), (gssize)len, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)len, "text/html");
  g_object_unref(stream);
}

static void add_file(guint64 size) {
  guint64 *key = g_new(guint64, 1);
  *key = size;
  int fd = ready_file(size);
  if (fd < 0) {
    fprintf(stderr, "cannot make a sealed file of %" G_GUINT64_FORMAT " bytes\n", size);
    exit(1);
  }
  g_hash_table_insert(files, key, GINT_TO_POINTER(fd));
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 3) {
    fprintf(stderr, "usage: %s rounds extension-folder\n", argv[0]);
    return 2;
  }
  rounds = atoi(argv[1]);
  files = g_hash_table_new_full(g_int64_hash, g_int64_equal, g_free, NULL);
  add_file(16777216);
  add_file(1048576);
  for (guint64 i = 0; i < 100; i++) add_file(50000 + i);

  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_set_web_extensions_directory(context, argv[2]);
  webkit_web_context_register_uri_scheme(context, "probe", serve_page, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "probe");

  WebKitWebView *view = probe_show(context, webkit_user_content_manager_new(), 120);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), NULL);
  gtk_main();
  return 0;
}
