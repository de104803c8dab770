/* The web process side of the hand-over probe (handover_probe.c): in the
 * probe's page it defines
 *   window.__probe.get(size, done)  one user message to the view, answered
 *                                   with a ready sealed memory file of `size`
 *                                   bytes; done(null, bytes, kind) with the
 *                                   bytes mapped (the bulk path's own
 *                                   mapped_body.c) or, below its least size or
 *                                   without a free span, copied; kind says which
 *                                   (the engine collects dropped long bodies
 *                                   as the bulk path has it do)
 *   window.__probe.now()            a monotonic clock in ms with microsecond
 *                                   steps (the page's own timer has 1 ms steps)
 * so the page times exactly what the bulk path's hand-over costs, with no
 * HTTP transfer, no router and no Response around it.
 *   cc -shared -fPIC -O2 -I src/platform/gtk/web_extension handover_probe_ext.c
 *      src/platform/gtk/web_extension/mapped_body.c $(pkg-config --cflags --libs webkit2gtk-web-extension-4.1) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include "mapped_body.h"

static guint in_flight;

typedef struct {
  JSCContext *context;
  JSCValue *done;
  guint64 size;
} Get;

static void answer(Get *g, const char *error, JSCValue *bytes, const char *kind) {
  in_flight--;
  JSCValue *result;
  if (error) {
    JSCValue *text = jsc_value_new_string(g->context, error);
    result = jsc_value_function_call(g->done, JSC_TYPE_VALUE, text, G_TYPE_NONE);
    g_object_unref(text);
  } else {
    JSCValue *none = jsc_value_new_null(g->context);
    result = jsc_value_function_call(g->done, JSC_TYPE_VALUE, none, JSC_TYPE_VALUE, bytes, G_TYPE_STRING, kind,
                                     G_TYPE_NONE);
    g_object_unref(none);
  }
  if (result) g_object_unref(result);
  g_object_unref(g->done);
  g_object_unref(g->context);
  g_free(g);
}

static JSCValue *copied(JSCContext *context, int fd, guint64 size) {
  JSCValue *array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, (gsize)size);
  gsize length = 0;
  guint8 *data = jsc_value_typed_array_get_data(array, &length);
  guint64 got = 0;
  while (got < size) {
    ssize_t n = pread(fd, data + got, size - got, (off_t)got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (guint64)n;
  }
  if (got == size) return array;
  g_object_unref(array);
  return NULL;
}

static void on_reply(GObject *source, GAsyncResult *result, gpointer data) {
  Get *g = data;
  WebKitUserMessage *reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, NULL);
  GUnixFDList *fds = reply ? webkit_user_message_get_fd_list(reply) : NULL;
  if (!reply) {
    answer(g, "no answer", NULL, NULL);
    return;
  }
  if (g->size == 0) {
    JSCValue *empty = jsc_value_new_typed_array(g->context, JSC_TYPED_ARRAY_UINT8, 0);
    answer(g, NULL, empty, "empty");
    g_object_unref(empty);
  } else if (!fds || g_unix_fd_list_get_length(fds) != 1) {
    answer(g, "the answer has no file", NULL, NULL);
  } else {
    int fd = g_unix_fd_list_get(fds, 0, NULL);
    const char *kind = "mapped";
    JSCValue *bytes = mapped_body(g->context, fd, (gsize)g->size);
    if (!bytes) {
      kind = "copied";
      bytes = copied(g->context, fd, g->size);
    }
    if (fd >= 0) close(fd);
    if (bytes) answer(g, NULL, bytes, kind);
    else answer(g, "the file cannot be read", NULL, NULL);
    if (bytes) g_object_unref(bytes);
  }
  g_object_unref(reply);
}

static void get(double size, JSCValue *done, gpointer user_data) {
  WebKitWebPage *page = g_weak_ref_get(user_data);
  JSCContext *context = jsc_context_get_current();
  if (!page || !context) {
    if (page) g_object_unref(page);
    return;
  }
  Get *g = g_new0(Get, 1);
  g->context = g_object_ref(context);
  g->done = g_object_ref(done);
  g->size = (guint64)size;
  in_flight++;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new("probe.get", g_variant_new("(t)", g->size)), NULL,
                                       on_reply, g);
  g_object_unref(page);
}

static double now(gpointer user_data) {
  (void)user_data;
  return (double)g_get_monotonic_time() / 1000.0;
}

static gboolean busy(void) { return in_flight > 0; }

/* As the bulk path does, the engine collects the bodies the page dropped
 * before the next long one, so that one finds room to be mapped. */
static GWeakRef shown_page;

static void collect(void) {
  void (*collect_now)(JSContextRef) = (void (*)(JSContextRef))dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
  WebKitWebPage *page = g_weak_ref_get(&shown_page);
  if (!page) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context && collect_now) collect_now(context);
  g_object_unref(page);
}

static void free_ref(gpointer data) {
  g_weak_ref_clear(data);
  g_free(data);
}

static void on_window_object_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame, gpointer d) {
  (void)d;
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext *context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_weak_ref_set(&shown_page, page);
  JSCValue *api = jsc_value_new_object(context, NULL, NULL);
  GWeakRef *ref = g_new0(GWeakRef, 1);
  g_weak_ref_init(ref, page);
  JSCValue *fn = jsc_value_new_function(context, "get", G_CALLBACK(get), ref, free_ref, G_TYPE_NONE, 2, G_TYPE_DOUBLE,
                                        JSC_TYPE_VALUE);
  jsc_value_object_set_property(api, "get", fn);
  g_object_unref(fn);
  fn = jsc_value_new_function(context, "now", G_CALLBACK(now), NULL, NULL, G_TYPE_DOUBLE, 0);
  jsc_value_object_set_property(api, "now", fn);
  g_object_unref(fn);
  jsc_context_set_value(context, "__probe", api);
  g_object_unref(api);
  g_object_unref(context);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension *extension) {
  (void)extension;
  mapped_bodies_allow(TRUE);
  mapped_body_busy_when(busy);
  mapped_body_collect_with(collect);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   NULL);
}
