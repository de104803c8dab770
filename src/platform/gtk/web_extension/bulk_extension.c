/* The web process side of the bulk path. In the main frame of our own origin,
 * and nowhere else, it defines
 *   window.__DW_BULK__.fetch(request, done) -> tag
 *     sends a request without a body (the JSON text of http|fetch's
 *     arguments) and calls done(null, head, bytes, last) with the response
 *     head's JSON text and the body's first piece, or done(errorText);
 *   window.__DW_BULK__.cancel(tag)
 *     drops a request fetch sent, while its answer is awaited;
 *   window.__DW_BULK__.readBody(rid, done, room)
 *     asks for the next piece of response body `rid` and calls
 *     done(null, bytes, last), or done(errorText). `room`, a Uint8Array the
 *     page may pass, receives the piece at its start when it is large enough.
 * Each is one user message to the host. The host answers with the piece in a
 * sealed memory file; it is read with one copy into a Uint8Array. When the
 * host announces more bytes to follow, that array is made large enough for
 * them too and the piece is a view of its start: the page passes the rest of
 * it as the next read's room, so a body read whole ends up in one buffer. The
 * start-up data from the host is (protocol, origin, run key); another
 * protocol leaves the page without the API, and the page then sends its
 * requests and reads bodies over the ipc scheme. */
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
#define FETCH_MESSAGE "dw-bulk.fetch"
#define CANCEL_MESSAGE "dw-bulk.cancel"
#define SEALS (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE)

static char *origin_prefix; /* "driftwell://localhost/" */
static char *run_key;

/* The most room made for bytes announced to follow a piece: beyond it the
 * pieces come in arrays of their own (a page that streams a long video does
 * not want it all in one buffer). */
#define MAX_ROOM ((guint64)64 << 20)

typedef struct {
  JSCContext *context;
  JSCValue *done;
  JSCValue *room;     /* a read's Uint8Array to fill, or NULL */
  gboolean with_head; /* a fetch: the answer leads with the response head */
} Pending;

static void finish(Pending *p, const char *error, const char *head, JSCValue *bytes, gboolean last) {
  JSCValue *result;
  if (error) {
    JSCValue *text = jsc_value_new_string(p->context, error);
    result = jsc_value_function_call(p->done, JSC_TYPE_VALUE, text, G_TYPE_NONE);
    g_object_unref(text);
  } else if (p->with_head) {
    JSCValue *none = jsc_value_new_null(p->context);
    result = jsc_value_function_call(p->done, JSC_TYPE_VALUE, none, G_TYPE_STRING, head, JSC_TYPE_VALUE, bytes,
                                     G_TYPE_BOOLEAN, last, G_TYPE_NONE);
    g_object_unref(none);
  } else {
    JSCValue *none = jsc_value_new_null(p->context);
    result = jsc_value_function_call(p->done, JSC_TYPE_VALUE, none, JSC_TYPE_VALUE, bytes, G_TYPE_BOOLEAN, last,
                                     G_TYPE_NONE);
    g_object_unref(none);
  }
  if (result) g_object_unref(result);
  g_clear_object(&p->room);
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

/* Where a piece of `size` bytes goes: the start of the page's room when it is
 * a Uint8Array large enough, else a new array with room for `rest` more
 * bytes. Answers the piece's view; *data is where its bytes go. */
static JSCValue *piece_array(JSCContext *context, JSCValue *room, guint64 size, guint64 rest, guint8 **data) {
  if (room && jsc_value_is_typed_array(room) && jsc_value_typed_array_get_type(room) == JSC_TYPED_ARRAY_UINT8) {
    gsize length = 0;
    guint8 *at = jsc_value_typed_array_get_data(room, &length);
    if (at && length >= size) {
      JSCValue *buffer = jsc_value_typed_array_get_buffer(room);
      JSCValue *view = jsc_value_new_typed_array_with_buffer(buffer, JSC_TYPED_ARRAY_UINT8,
                                                             jsc_value_typed_array_get_offset(room), (gssize)size);
      g_object_unref(buffer);
      *data = at;
      return view;
    }
  }
  guint64 capacity = size + MIN(rest, MAX_ROOM);
  JSCValue *array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, (gsize)capacity);
  gsize length = 0;
  *data = jsc_value_is_typed_array(array) ? jsc_value_typed_array_get_data(array, &length) : NULL;
  if (!*data || length < size) {
    *data = NULL;
    return array;
  }
  prefer_large_pages(*data, length);
  if (capacity == size) return array;
  JSCValue *buffer = jsc_value_typed_array_get_buffer(array);
  JSCValue *view = jsc_value_new_typed_array_with_buffer(buffer, JSC_TYPED_ARRAY_UINT8, 0, (gssize)size);
  g_object_unref(buffer);
  g_object_unref(array);
  return view;
}

/* Fresh memory costs a fault per page on first touch, which the copy would
 * take one at a time; asking for the pages at once is far cheaper (a no-op
 * where the kernel does not know the advice). */
static void populate(guint8 *data, gsize size) {
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  uintptr_t from = ((uintptr_t)data + page - 1) & ~(page - 1);
  uintptr_t to = ((uintptr_t)data + size) & ~(page - 1);
  if (to > from) (void)madvise((void *)from, to - from, MADV_POPULATE_WRITE);
}

/* Readies memory off the main thread: the room made for a body announced
 * ahead of its pieces gets its pages while the body is still on its way. */
typedef struct {
  guint8 *data;
  gsize size;
} Range;

static void populate_job(gpointer job, gpointer unused) {
  (void)unused;
  Range *r = job;
  populate(r->data, r->size);
  g_free(r);
}

static void populate_later(guint8 *data, gsize size) {
  static GThreadPool *pool;
  if (!pool) pool = g_thread_pool_new(populate_job, NULL, 1, FALSE, NULL);
  Range *r = g_new(Range, 1);
  r->data = data;
  r->size = size;
  if (!pool || !g_thread_pool_push(pool, r, NULL)) g_free(r);
}

/* A body announced ahead of its pieces: an empty view at the start of room
 * for all of it. */
static JSCValue *room_for(Pending *p, guint64 rest) {
  guint8 *data = NULL;
  JSCValue *view = piece_array(p->context, NULL, 0, rest, &data);
  if (!data) {
    g_object_unref(view);
    return NULL;
  }
  gsize length = 0;
  JSCValue *buffer = jsc_value_typed_array_get_buffer(view);
  jsc_value_array_buffer_get_data(buffer, &length);
  populate_later(data, length);
  g_object_unref(buffer);
  return view;
}

/* The answer's pieces, read once each from their sealed files into one
 * array, in order; NULL with *error set. */
static JSCValue *read_pieces(Pending *p, WebKitUserMessage *reply, GVariant *sizes, guint64 rest, const char **error) {
  GUnixFDList *fds = webkit_user_message_get_fd_list(reply);
  gsize count = g_variant_n_children(sizes);
  if (!fds || (gsize)g_unix_fd_list_get_length(fds) != count) {
    *error = "the body pieces came without their files";
    return NULL;
  }
  const guint64 *size_of = g_variant_get_fixed_array(sizes, &count, sizeof(guint64));
  guint64 total = 0;
  for (gsize i = 0; i < count; i++) {
    if (size_of[i] > G_MAXSSIZE - total) {
      *error = "the body pieces are too large";
      return NULL;
    }
    total += size_of[i];
  }
  guint8 *data = NULL;
  JSCValue *array = piece_array(p->context, p->room, total, rest, &data);
  if (!data) {
    g_object_unref(array);
    *error = "no memory for the body piece";
    return NULL;
  }
  populate(data, total);
  guint64 at = 0;
  for (gsize i = 0; i < count && !*error; i++) {
    int fd = g_unix_fd_list_get(fds, (gint)i, NULL);
    struct stat st;
    int seals = fd < 0 ? -1 : fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & SEALS) != SEALS || fstat(fd, &st) != 0 || (guint64)st.st_size != size_of[i]) {
      *error = "a body piece's file is not sealed at its size";
    } else {
      guint64 got = 0;
      while (got < size_of[i]) {
        ssize_t n = pread(fd, data + at + got, size_of[i] - got, (off_t)got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (guint64)n;
      }
      if (got != size_of[i]) *error = "a body piece cannot be read";
      at += got;
    }
    if (fd >= 0) close(fd);
  }
  if (*error) {
    g_object_unref(array);
    return NULL;
  }
  return array;
}

static void on_reply(GObject *source, GAsyncResult *result, gpointer user_data) {
  Pending *p = user_data;
  GError *error = NULL;
  WebKitUserMessage *reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    finish(p, error ? error->message : "the host did not answer", NULL, NULL, FALSE);
    g_clear_error(&error);
    return;
  }
  GVariant *params = webkit_user_message_get_parameters(reply);
  if (!params || !g_variant_is_of_type(params, p->with_head ? G_VARIANT_TYPE("(sattbs)") : G_VARIANT_TYPE("(attbs)"))) {
    finish(p, "the host's answer has the wrong form", NULL, NULL, FALSE);
    g_object_unref(reply);
    return;
  }
  const char *head = NULL;
  GVariant *sizes = NULL;
  guint64 rest = 0;
  gboolean last = FALSE;
  const char *failure = NULL;
  if (p->with_head) g_variant_get(params, "(&s@attb&s)", &head, &sizes, &rest, &last, &failure);
  else g_variant_get(params, "(@attb&s)", &sizes, &rest, &last, &failure);
  if (failure && *failure) {
    finish(p, failure, NULL, NULL, FALSE);
  } else if (g_variant_n_children(sizes) == 0) {
    JSCValue *empty = !last && rest > 0 ? room_for(p, rest) : jsc_value_new_typed_array(p->context, JSC_TYPED_ARRAY_UINT8, 0);
    if (empty) {
      finish(p, NULL, head, empty, last);
      g_object_unref(empty);
    } else {
      finish(p, "no memory for the body", NULL, NULL, FALSE);
    }
  } else {
    const char *problem = NULL;
    JSCValue *bytes = read_pieces(p, reply, sizes, last ? 0 : rest, &problem);
    if (bytes) {
      finish(p, NULL, head, bytes, last);
      g_object_unref(bytes);
    } else {
      finish(p, problem, NULL, NULL, FALSE);
    }
  }
  g_variant_unref(sizes);
  g_object_unref(reply);
}

static void send_to_view(WebKitWebPage *page, JSCContext *context, JSCValue *done, JSCValue *room,
                         gboolean with_head, WebKitUserMessage *message) {
  Pending *p = g_new0(Pending, 1);
  p->context = g_object_ref(context);
  p->done = g_object_ref(done);
  p->room = room && jsc_value_is_typed_array(room) ? g_object_ref(room) : NULL;
  p->with_head = with_head;
  webkit_web_page_send_message_to_view(page, message, NULL, on_reply, p);
}

/* readBody(rid, done, room): the page object travels as the function's user data. */
static void read_body(double rid, JSCValue *done, JSCValue *room, gpointer user_data) {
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
  send_to_view(page, context, done, room, FALSE,
               webkit_user_message_new(READ_MESSAGE, g_variant_new("(st)", run_key, (guint64)rid)));
  g_object_unref(page);
}

/* Tags name a fetch's request until its answer (which carries the resource
 * id) is there; they are never used twice in this process. */
static guint64 next_tag = 1;

/* fetch(request, done) -> tag */
static double start_fetch(const char *request, JSCValue *done, gpointer user_data) {
  WebKitWebPage *page = g_weak_ref_get(user_data);
  JSCContext *context = jsc_context_get_current();
  if (!context) {
    if (page) g_object_unref(page);
    return 0;
  }
  if (!page || !request || !jsc_value_is_function(done)) {
    if (page) g_object_unref(page);
    jsc_context_throw(context, "fetch needs the request's JSON text and a callback");
    return 0;
  }
  guint64 tag = next_tag++;
  send_to_view(page, context, done, NULL, TRUE,
               webkit_user_message_new(FETCH_MESSAGE, g_variant_new("(sts)", run_key, tag, request)));
  g_object_unref(page);
  return (double)tag;
}

static void on_cancel_reply(GObject *source, GAsyncResult *result, gpointer user_data) {
  (void)user_data;
  WebKitUserMessage *reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, NULL);
  if (reply) g_object_unref(reply);
}

/* cancel(tag): the fetch's own answer then tells how it ended. */
static void cancel_fetch(double tag, gpointer user_data) {
  WebKitWebPage *page = g_weak_ref_get(user_data);
  if (!page) return;
  if (tag >= 1 && tag < (double)next_tag) {
    WebKitUserMessage *message = webkit_user_message_new(CANCEL_MESSAGE, g_variant_new("(st)", run_key, (guint64)tag));
    webkit_web_page_send_message_to_view(page, message, NULL, on_cancel_reply, NULL);
  }
  g_object_unref(page);
}

static void free_weak_ref(gpointer data) {
  g_weak_ref_clear(data);
  g_free(data);
}

static GWeakRef *weak_page(WebKitWebPage *page) {
  GWeakRef *ref = g_new0(GWeakRef, 1);
  g_weak_ref_init(ref, page);
  return ref;
}

static void on_window_object_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame, gpointer data) {
  (void)data;
  if (!webkit_frame_is_main_frame(frame)) return;
  const char *uri = webkit_frame_get_uri(frame);
  if (!uri || !g_str_has_prefix(uri, origin_prefix)) return;
  JSCContext *context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue *api = jsc_value_new_object(context, NULL, NULL);
  JSCValue *read = jsc_value_new_function(context, "readBody", G_CALLBACK(read_body), weak_page(page), free_weak_ref,
                                          G_TYPE_NONE, 3, G_TYPE_DOUBLE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue *fetch = jsc_value_new_function(context, "fetch", G_CALLBACK(start_fetch), weak_page(page), free_weak_ref,
                                           G_TYPE_DOUBLE, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue *cancel = jsc_value_new_function(context, "cancel", G_CALLBACK(cancel_fetch), weak_page(page),
                                            free_weak_ref, G_TYPE_NONE, 1, G_TYPE_DOUBLE);
  jsc_value_object_define_property_data(api, "readBody", JSC_VALUE_PROPERTY_ENUMERABLE, read);
  jsc_value_object_define_property_data(api, "fetch", JSC_VALUE_PROPERTY_ENUMERABLE, fetch);
  jsc_value_object_define_property_data(api, "cancel", JSC_VALUE_PROPERTY_ENUMERABLE, cancel);
  JSCValue *global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, "__DW_BULK__", 0, api);  /* not writable, not configurable */
  g_object_unref(global);
  g_object_unref(read);
  g_object_unref(fetch);
  g_object_unref(cancel);
  g_object_unref(api);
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
