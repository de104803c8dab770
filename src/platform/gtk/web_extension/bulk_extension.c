/* The web process side of the bulk path. In the main frame of our own origin,
 * and nowhere else, it defines
 *   window.__DW_BULK__.readBody(rid, done)
 * which asks the host for the next piece of response body `rid` with a user
 * message and calls done(null, bytes, last) with the piece in a Uint8Array,
 * or done(errorText). The host answers with the piece in a sealed memory
 * file; it is read with one copy into the array. The start-up data from the
 * host is (protocol, origin, run key); another protocol leaves the page
 * without the API, and the page then reads bodies over the ipc scheme. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <string.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#define PROTOCOL "dw-bulk-1"
#define READ_MESSAGE "dw-bulk.read-body"
#define SEALS (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE)

static char *origin_prefix; /* "driftwell://localhost/" */
static char *run_key;

typedef struct {
  JSCContext *context;
  JSCValue *done;
} Pending;

static void finish(Pending *p, const char *error, JSCValue *bytes, gboolean last) {
  JSCValue *result;
  if (error) {
    JSCValue *text = jsc_value_new_string(p->context, error);
    result = jsc_value_function_call(p->done, JSC_TYPE_VALUE, text, G_TYPE_NONE);
    g_object_unref(text);
  } else {
    JSCValue *none = jsc_value_new_null(p->context);
    result = jsc_value_function_call(p->done, JSC_TYPE_VALUE, none, JSC_TYPE_VALUE, bytes, G_TYPE_BOOLEAN, last,
                                     G_TYPE_NONE);
    g_object_unref(none);
  }
  if (result) g_object_unref(result);
  g_object_unref(p->done);
  g_object_unref(p->context);
  g_free(p);
}

/* Asks for 2 MiB pages under the array's bytes (the whole 2 MiB blocks
 * inside it). Every 4 KiB page the web process writes for the first time
 * costs a fault, and on a busy machine 4,096 of them (16 MiB) took 100-200 ms
 * against about 10 ms for the copy into 2 MiB pages. The engine hands the
 * same memory out again for later bodies, which then fault in 2 MiB pages.
 * Only a hint to the kernel: the bytes and their owner stay as they are. */
static void prefer_large_pages(guint8 *data, gsize size) {
  const uintptr_t block = (uintptr_t)2 << 20;
  uintptr_t from = ((uintptr_t)data + block - 1) & ~(block - 1);
  uintptr_t to = ((uintptr_t)data + size) & ~(block - 1);
  if (to > from) (void)madvise((void *)from, to - from, MADV_HUGEPAGE);
}

/* The piece's bytes, read once from the sealed file; NULL with *error set. */
static JSCValue *read_piece(JSCContext *context, WebKitUserMessage *reply, guint64 size, const char **error) {
  GUnixFDList *fds = webkit_user_message_get_fd_list(reply);
  if (!fds || g_unix_fd_list_get_length(fds) != 1) {
    *error = "the body piece came without its file";
    return NULL;
  }
  int fd = g_unix_fd_list_get(fds, 0, NULL);
  if (fd < 0) {
    *error = "the body piece's file cannot be taken";
    return NULL;
  }
  struct stat st;
  int seals = fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & SEALS) != SEALS || fstat(fd, &st) != 0 || (guint64)st.st_size != size) {
    close(fd);
    *error = "the body piece's file is not sealed at its size";
    return NULL;
  }
  JSCValue *array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, (gsize)size);
  gsize length = 0;
  guint8 *data = jsc_value_typed_array_get_data(array, &length);
  prefer_large_pages(data, length);
  gsize got = 0;
  while (got < size) {
    ssize_t n = pread(fd, data + got, size - got, (off_t)got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (gsize)n;
  }
  close(fd);
  if (got != size) {
    g_object_unref(array);
    *error = "the body piece cannot be read";
    return NULL;
  }
  return array;
}

static void on_reply(GObject *source, GAsyncResult *result, gpointer user_data) {
  Pending *p = user_data;
  GError *error = NULL;
  WebKitUserMessage *reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    finish(p, error ? error->message : "the host did not answer", NULL, FALSE);
    g_clear_error(&error);
    return;
  }
  GVariant *params = webkit_user_message_get_parameters(reply);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(tbs)"))) {
    finish(p, "the host's answer has the wrong form", NULL, FALSE);
    g_object_unref(reply);
    return;
  }
  guint64 size = 0;
  gboolean last = FALSE;
  const char *failure = NULL;
  g_variant_get(params, "(tb&s)", &size, &last, &failure);
  if (failure && *failure) {
    finish(p, failure, NULL, FALSE);
  } else if (size == 0) {
    JSCValue *empty = jsc_value_new_typed_array(p->context, JSC_TYPED_ARRAY_UINT8, 0);
    finish(p, NULL, empty, last);
    g_object_unref(empty);
  } else {
    const char *problem = NULL;
    JSCValue *bytes = read_piece(p->context, reply, size, &problem);
    if (bytes) {
      finish(p, NULL, bytes, last);
      g_object_unref(bytes);
    } else {
      finish(p, problem, NULL, FALSE);
    }
  }
  g_object_unref(reply);
}

/* readBody(rid, done): the page object travels as the function's user data. */
static void read_body(double rid, JSCValue *done, gpointer user_data) {
  GWeakRef *page_ref = user_data;
  WebKitWebPage *page = g_weak_ref_get(page_ref);
  JSCContext *context = jsc_context_get_current();
  if (!context) {
    if (page) g_object_unref(page);
    return;
  }
  if (!page || !jsc_value_is_function(done) || !(rid >= 1 && rid <= 9007199254740991.0)) {
    if (page) g_object_unref(page);
    jsc_context_throw(context, "readBody needs a resource id and a callback");
    return;
  }
  Pending *p = g_new0(Pending, 1);
  p->context = g_object_ref(context);
  p->done = g_object_ref(done);
  WebKitUserMessage *message = webkit_user_message_new(READ_MESSAGE, g_variant_new("(st)", run_key, (guint64)rid));
  webkit_web_page_send_message_to_view(page, message, NULL, on_reply, p);
  g_object_unref(page);
}

static void free_weak_ref(gpointer data) {
  g_weak_ref_clear(data);
  g_free(data);
}

static void on_window_object_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame, gpointer data) {
  (void)data;
  if (!webkit_frame_is_main_frame(frame)) return;
  const char *uri = webkit_frame_get_uri(frame);
  if (!uri || !g_str_has_prefix(uri, origin_prefix)) return;
  JSCContext *context = webkit_frame_get_js_context_for_script_world(frame, world);
  GWeakRef *page_ref = g_new0(GWeakRef, 1);
  g_weak_ref_init(page_ref, page);
  JSCValue *fn = jsc_value_new_function(context, "readBody", G_CALLBACK(read_body), page_ref, free_weak_ref,
                                        G_TYPE_NONE, 2, G_TYPE_DOUBLE, JSC_TYPE_VALUE);
  JSCValue *api = jsc_value_new_object(context, NULL, NULL);
  jsc_value_object_define_property_data(api, "readBody", JSC_VALUE_PROPERTY_ENUMERABLE, fn);
  JSCValue *global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, "__DW_BULK__", 0, api);  /* not writable, not configurable */
  g_object_unref(global);
  g_object_unref(api);
  g_object_unref(fn);
  g_object_unref(context);
}

G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension *extension,
                                                                    const GVariant *user_data) {
  (void)extension;
  GVariant *data = (GVariant *)user_data;
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE("(sss)"))) return;
  const char *protocol = NULL, *origin = NULL, *key = NULL;
  g_variant_get(data, "(&s&s&s)", &protocol, &origin, &key);
  if (strcmp(protocol, PROTOCOL) != 0 || !*origin || !*key) return;
  origin_prefix = g_strconcat(origin, "/", NULL);
  run_key = g_strdup(key);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   NULL);
}
