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
 *     page may pass, receives the piece at its start when it is large enough;
 *   window.__DW_BULK__.collectGarbage()
 *     tells the script engine that much of its heap has just become garbage
 *     (the page calls it once it has come to rest after work): the engine
 *     then runs a full collection soon, on its own timer.
 * Each is one user message to the host. The host answers with the piece in a
 * sealed memory file; it is read with one copy into a Uint8Array, or, for a
 * whole body of some length in one file, mapped (mapped_body.c). When the
 * host announces more bytes to follow, that array is made large enough for
 * them too and the piece is a view of its start: the page passes the rest of
 * it as the next read's room, so a body read whole ends up in one buffer.
 * When that array is made before any piece (a long body), the pieces are
 * asked for ahead of the page, each as soon as the one before it is in, and
 * copied into the array as they come: the copying goes on while the rest of
 * the body is on its way, and the page's reads find the bytes there
 * (read_ahead.c). The start-up data from the host is (protocol, origin, run
 * key); another protocol leaves the page without the API, and the page then
 * sends its requests and reads bodies over the ipc scheme. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <string.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <JavaScriptCore/JSBase.h>
#include <webkit2/webkit-web-extension.h>

#include "bulk_extension.h"
#include "call_guard.h"
#include "mapped_body.h"
#include "read_ahead.h"

#define PROTOCOL "dw-bulk-4"
#define READ_MESSAGE "dw-bulk.read-body"
#define FETCH_MESSAGE "dw-bulk.fetch"
#define CANCEL_MESSAGE "dw-bulk.cancel"
#define SEALS (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE)

static char *origin_prefix; /* "driftwell://localhost/" */
static char *run_key;
guint bulk_in_flight;

/* The most room made for bytes announced to follow a piece: beyond it the
 * pieces come in arrays of their own (a page that streams a long video does
 * not want it all in one buffer). */
#define MAX_ROOM ((guint64)64 << 20)

void finish(Pending *p, const char *error, const char *head, JSCValue *bytes, gboolean last) {
  bulk_in_flight--;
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

/* Whether `room` is a Uint8Array with space for `size` bytes. */
static gboolean room_fits(JSCValue *room, guint64 size) {
  if (!room || !jsc_value_is_typed_array(room) || jsc_value_typed_array_get_type(room) != JSC_TYPED_ARRAY_UINT8)
    return FALSE;
  gsize length = 0;
  return jsc_value_typed_array_get_data(room, &length) && length >= size;
}

/* Where a piece of `size` bytes goes: the start of the page's room when it is
 * a Uint8Array large enough, else a new array with room for `rest` more
 * bytes. Answers the piece's view; *data is where its bytes go. */
static JSCValue *piece_array(JSCContext *context, JSCValue *room, guint64 size, guint64 rest, guint8 **data) {
  if (room_fits(room, size)) {
    gsize length = 0;
    guint8 *at = jsc_value_typed_array_get_data(room, &length);
    JSCValue *buffer = jsc_value_typed_array_get_buffer(room);
    JSCValue *view = jsc_value_new_typed_array_with_buffer(buffer, JSC_TYPED_ARRAY_UINT8,
                                                           jsc_value_typed_array_get_offset(room), (gssize)size);
    g_object_unref(buffer);
    *data = at;
    return view;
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
 * ahead of its pieces gets its pages while the body is still on its way.
 * Fresh pages can be slow to come on a virtual machine (a 2 MiB page took up
 * to 3 ms on ours), and several threads get them about three times faster
 * than one; more than four gained nothing there. */
typedef struct {
  guint8 *data;
  gsize size;
} Range;

#define POPULATE_THREADS 4
#define POPULATE_CHUNK ((gsize)2 << 20)

static void populate_job(gpointer job, gpointer unused) {
  (void)unused;
  Range *r = job;
  populate(r->data, r->size);
  g_free(r);
}

static void populate_later(guint8 *data, gsize size) {
  static GThreadPool *pool;
  if (!pool) pool = g_thread_pool_new(populate_job, NULL, POPULATE_THREADS, FALSE, NULL);
  /* One job per 2 MiB page, so no two threads wait on the same one. */
  guint8 *end = data + size;
  for (guint8 *at = data; at < end;) {
    guint8 *next = (guint8 *)(((uintptr_t)at + POPULATE_CHUNK) & ~(uintptr_t)(POPULATE_CHUNK - 1));
    if (next > end) next = end;
    Range *r = g_new(Range, 1);
    r->data = at;
    r->size = (gsize)(next - at);
    if (!pool || !g_thread_pool_push(pool, r, NULL)) g_free(r);
    at = next;
  }
}

/* A body announced ahead of its pieces: an empty view at the start of room
 * for all of it. */
static JSCValue *room_for(Pending *p, guint64 rest, gboolean *mapped) {
  /* Borrowed address space, where the pieces can be mapped: no fresh
   * memory and no copy. */
  JSCValue *room = mapped_room(p->context, (gsize)MIN(rest, MAX_ROOM));
  *mapped = room != NULL;
  if (room) return room;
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

/* Sizes of an answer's pieces and their sum; FALSE with *error set when the
 * files do not match them. */
gboolean piece_sizes(WebKitUserMessage *reply, GVariant *sizes, const guint64 **size_of, gsize *count,
                     guint64 *total, const char **error) {
  GUnixFDList *fds = webkit_user_message_get_fd_list(reply);
  *count = g_variant_n_children(sizes);
  if (!fds || (gsize)g_unix_fd_list_get_length(fds) != *count) {
    *error = "the body pieces came without their files";
    return FALSE;
  }
  *size_of = g_variant_get_fixed_array(sizes, count, sizeof(guint64));
  *total = 0;
  for (gsize i = 0; i < *count; i++) {
    if ((*size_of)[i] > G_MAXSSIZE - *total) {
      *error = "the body pieces are too large";
      return FALSE;
    }
    *total += (*size_of)[i];
  }
  return TRUE;
}

/* Reads `size` bytes at `offset` of a piece's file to `to`. */
static gboolean read_range(int fd, guint64 offset, guint64 size, guint8 *to) {
  guint64 got = 0;
  while (got < size) {
    ssize_t n = pread(fd, to + got, size - got, (off_t)(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (guint64)n;
  }
  return got == size;
}

/* Whether a piece's file can no longer change and holds `size` bytes. */
gboolean sealed_at(int fd, guint64 size) {
  struct stat st;
  int seals = fd < 0 ? -1 : fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & SEALS) == SEALS && fstat(fd, &st) == 0 && (guint64)st.st_size == size;
}

/* Long answers are read by several threads at once, a range of at most
 * 2 MiB each, while the main thread waits for them: on a machine where
 * fresh pages are slow to come, one thread copying 16 MiB took 9 ms and four
 * took 6.5 (4 and 3 into memory already in use). */
#define COPY_THREADS 4
#define COPY_RANGE ((guint64)2 << 20)

typedef struct {
  GMutex lock;
  GCond done;
  gsize left;
  gboolean failed;
} CopyBatch;

typedef struct {
  CopyBatch *batch;
  int fd;
  guint64 offset, size;
  guint8 *to;
} CopyJob;

static void copy_job(gpointer data, gpointer unused) {
  (void)unused;
  CopyJob *job = data;
  gboolean ok = read_range(job->fd, job->offset, job->size, job->to);
  CopyBatch *batch = job->batch;
  g_mutex_lock(&batch->lock);
  if (!ok) batch->failed = TRUE;
  if (--batch->left == 0) g_cond_signal(&batch->done);
  g_mutex_unlock(&batch->lock);
}

/* Reads `count` of the answer's pieces, from its file number `first_file` on,
 * once each from their sealed files to `data`, in order; FALSE with *error set. */
gboolean copy_pieces(WebKitUserMessage *reply, gsize first_file, const guint64 *size_of, gsize count,
                     guint8 *data, const char **error) {
  static GThreadPool *pool;
  GUnixFDList *fds_in = webkit_user_message_get_fd_list(reply);
  int *fds = g_new(int, count);
  guint64 total = 0;
  for (gsize i = 0; i < count; i++) {
    fds[i] = g_unix_fd_list_get(fds_in, (gint)(first_file + i), NULL);
    if (!*error && !sealed_at(fds[i], size_of[i])) *error = "a body piece's file is not sealed at its size";
    total += size_of[i];
  }
  if (!*error && total > COPY_RANGE && !pool) pool = g_thread_pool_new(copy_job, NULL, COPY_THREADS, FALSE, NULL);
  if (!*error && total > COPY_RANGE && pool) {
    CopyBatch batch;
    g_mutex_init(&batch.lock);
    g_cond_init(&batch.done);
    batch.left = 1; /* this thread's own share, the first range */
    batch.failed = FALSE;
    CopyJob first = {0};
    CopyJob *jobs = g_new0(CopyJob, total / COPY_RANGE + count + 1);
    gsize n = 0;
    guint64 at = 0;
    for (gsize i = 0; i < count; i++) {
      for (guint64 off = 0; off < size_of[i]; off += COPY_RANGE) {
        CopyJob job = {&batch, fds[i], off, MIN(COPY_RANGE, size_of[i] - off), data + at + off};
        if (!first.batch) {
          first = job;
          continue;
        }
        jobs[n] = job;
        g_mutex_lock(&batch.lock);
        batch.left++;
        g_mutex_unlock(&batch.lock);
        if (!g_thread_pool_push(pool, &jobs[n], NULL)) copy_job(&jobs[n], NULL);
        n++;
      }
      at += size_of[i];
    }
    copy_job(&first, NULL);
    g_mutex_lock(&batch.lock);
    while (batch.left > 0) g_cond_wait(&batch.done, &batch.lock);
    g_mutex_unlock(&batch.lock);
    if (batch.failed) *error = "a body piece cannot be read";
    g_free(jobs);
    g_cond_clear(&batch.done);
    g_mutex_clear(&batch.lock);
  } else if (!*error) {
    guint64 at = 0;
    for (gsize i = 0; i < count && !*error; i++) {
      if (!read_range(fds[i], 0, size_of[i], data + at)) *error = "a body piece cannot be read";
      at += size_of[i];
    }
  }
  for (gsize i = 0; i < count; i++)
    if (fds[i] >= 0) close(fds[i]);
  g_free(fds);
  return *error == NULL;
}

/* The answer's pieces in one array (the page's room where they fit); NULL
 * with *error set. */
static JSCValue *read_pieces(Pending *p, WebKitUserMessage *reply, GVariant *sizes, guint64 rest, const char **error) {
  const guint64 *size_of = NULL;
  gsize count = 0;
  guint64 total = 0;
  if (!piece_sizes(reply, sizes, &size_of, &count, &total, error)) return NULL;
  /* A whole body in one file, with no room of the page's for it, is mapped
   * rather than copied where it can be. */
  if (count == 1 && rest == 0 && total >= MAPPED_BODY_MIN && !room_fits(p->room, total)) {
    int fd = g_unix_fd_list_get(webkit_user_message_get_fd_list(reply), 0, NULL);
    JSCValue *mapped = NULL;
    if (fd >= 0 && !sealed_at(fd, total)) *error = "a body piece's file is not sealed at its size";
    else if (fd >= 0) mapped = mapped_body(p->context, fd, (gsize)total);
    if (fd >= 0) close(fd);
    if (mapped || *error) return mapped;
  }
  guint8 *data = NULL;
  JSCValue *array = piece_array(p->context, p->room, total, rest, &data);
  if (!data) {
    g_object_unref(array);
    *error = "no memory for the body piece";
    return NULL;
  }
  populate(data, total);
  if (!copy_pieces(reply, 0, size_of, count, data, error)) {
    g_object_unref(array);
    return NULL;
  }
  return array;
}

/* Answers a read or fetch from the host's reply. */
void answer_read(WebKitWebPage *page, Pending *p, WebKitUserMessage *reply, GVariant *params) {
  if (!params || !g_variant_is_of_type(params, p->with_head ? G_VARIANT_TYPE("(stattbs)") : G_VARIANT_TYPE("(attbs)"))) {
    finish(p, "the host's answer has the wrong form", NULL, NULL, FALSE);
    return;
  }
  const char *head = NULL;
  guint64 rid = p->rid;
  GVariant *sizes = NULL;
  guint64 rest = 0;
  gboolean last = FALSE;
  const char *failure = NULL;
  if (p->with_head) g_variant_get(params, "(&st@attb&s)", &head, &rid, &sizes, &rest, &last, &failure);
  else g_variant_get(params, "(@attb&s)", &sizes, &rest, &last, &failure);
  if (failure && *failure) {
    finish(p, failure, NULL, NULL, FALSE);
  } else if (g_variant_n_children(sizes) == 0) {
    gboolean mapped = FALSE;
    JSCValue *empty = !last && rest > 0 ? room_for(p, rest, &mapped)
                                        : jsc_value_new_typed_array(p->context, JSC_TYPED_ARRAY_UINT8, 0);
    if (empty && !last && rest > 0) ahead_start(page, p->generation, rid, empty, mapped);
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
  answer_read(WEBKIT_WEB_PAGE(source), p, reply, webkit_user_message_get_parameters(reply));
  g_object_unref(reply);
}

static Pending *pending_new(const PageRef *ref, JSCContext *context, JSCValue *done, JSCValue *room,
                            gboolean with_head, guint64 rid) {
  Pending *p = g_new0(Pending, 1);
  bulk_in_flight++;
  p->context = g_object_ref(context);
  p->done = g_object_ref(done);
  p->room = room && jsc_value_is_typed_array(room) ? g_object_ref(room) : NULL;
  p->with_head = with_head;
  p->rid = rid;
  p->generation = ref->generation;
  return p;
}

static void send_to_view(WebKitWebPage *page, Pending *p, WebKitUserMessage *message) {
  webkit_web_page_send_message_to_view(page, message, NULL, on_reply, p);
}

WebKitUserMessage *read_message(guint64 rid) {
  return webkit_user_message_new(READ_MESSAGE, g_variant_new("(st)", run_key, rid));
}

/* A read refused before it is sent: answered with `error` from the main
 * loop, as every other read is, never by a throw the caller may not await. */
typedef struct {
  Pending *read;
  char *error;
} Refusal;

static gboolean answer_refusal(gpointer data) {
  Refusal *r = data;
  finish(r->read, r->error, NULL, NULL, FALSE);
  g_free(r->error);
  g_free(r);
  return G_SOURCE_REMOVE;
}

static void refuse_later(Pending *p, const char *error) {
  Refusal *r = g_new0(Refusal, 1);
  r->read = p;
  r->error = g_strdup(error);
  g_idle_add(answer_refusal, r);
}

/* readBody(rid, done, room): the page object travels as the function's user
 * data. Every call with a callback is answered through it: an id that is no
 * whole number from 1 to 2^53 - 1, a second read of a body read ahead, or
 * a read of a body read ahead for another page (one before a navigation),
 * with an error; only a call without a callback throws. */
static void read_body(double rid, JSCValue *done, JSCValue *room, gpointer user_data) {
  const PageRef *ref = user_data;
  WebKitWebPage *page = g_weak_ref_get((GWeakRef *)&ref->page);
  JSCContext *context = jsc_context_get_current();
  if (!context) {
    if (page) g_object_unref(page);
    return;
  }
  if (!page || !jsc_value_is_function(done)) {
    if (page) g_object_unref(page);
    jsc_context_throw(context, "readBody needs a resource id and a callback");
    return;
  }
  gboolean whole = rid >= 1 && rid <= 9007199254740991.0 && rid == (double)(guint64)rid;
  guint64 id = whole ? (guint64)rid : 0;
  Pending *p = pending_new(ref, context, done, room, FALSE, id);
  char *refusal = whole ? ahead_refusal(id, p->generation) : NULL;
  if (!whole) refuse_later(p, "readBody needs a resource id (a whole number from 1 to 2^53 - 1)");
  else if (refusal) refuse_later(p, refusal);
  else if (!ahead_take(id, p)) send_to_view(page, p, read_message(id));
  g_free(refusal);
  g_object_unref(page);
}

/* Tags name a fetch's request until its answer (which carries the resource
 * id) is there; they are never used twice in this process. */
static guint64 next_tag = 1;

/* fetch(request, done) -> tag */
static double start_fetch(const char *request, JSCValue *done, gpointer user_data) {
  const PageRef *ref = user_data;
  WebKitWebPage *page = g_weak_ref_get((GWeakRef *)&ref->page);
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
  send_to_view(page, pending_new(ref, context, done, NULL, TRUE, 0),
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
  WebKitWebPage *page = g_weak_ref_get(&((PageRef *)user_data)->page);
  if (!page) return;
  if (tag >= 1 && tag < (double)next_tag) {
    WebKitUserMessage *message = webkit_user_message_new(CANCEL_MESSAGE, g_variant_new("(st)", run_key, (guint64)tag));
    webkit_web_page_send_message_to_view(page, message, NULL, on_cancel_reply, NULL);
  }
  g_object_unref(page);
}

/* collectGarbage(): the engine collects when the page allocates, so a page at
 * rest keeps whatever its last work left behind (a long thread's parse and
 * first renders: tens of MiB). This is the engine's own hint for a dropped
 * object graph, as a navigation gives it; it does not collect in this call. */
static void collect_garbage(gpointer user_data) {
  WebKitWebPage *page = g_weak_ref_get(&((PageRef *)user_data)->page);
  if (!page) return;
  /* The frame's JSCContext has no public way to its JSContextRef. */
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) JSGarbageCollect(context);
  g_object_unref(page);
}

/* The page our main frame shows now, for the collection of mapped bodies. */
static GWeakRef shown_page;

/* A full collection, at once, where the engine's library has one (it
 * exports it, though not in its public headers); else its hint, which
 * collects soon. Only in the main frame while it shows our page. */
static void collect_mapped_bodies(void) {
  static void (*collect_now)(JSContextRef);
  static gboolean looked;
  if (!looked) {
    looked = TRUE;
    collect_now = (void (*)(JSContextRef))dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
  }
  WebKitWebPage *page = g_weak_ref_get(&shown_page);
  if (!page) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame *frame = webkit_web_page_get_main_frame(page);
  const char *uri = frame ? webkit_frame_get_uri(frame) : NULL;
  JSGlobalContextRef context = uri && g_str_has_prefix(uri, origin_prefix) ? webkit_frame_get_javascript_global_context(frame) : NULL;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context && collect_now) collect_now(context);
  else if (context) JSGarbageCollect(context);
  g_object_unref(page);
}

static void free_page_ref(gpointer data) {
  g_weak_ref_clear(&((PageRef *)data)->page);
  g_free(data);
}

/* Each page shown in the main frame gets a number of its own: what one page
 * had read ahead is never handed to the next. */
static guint64 last_generation;

static PageRef *page_ref(WebKitWebPage *page, guint64 generation) {
  PageRef *ref = g_new0(PageRef, 1);
  g_weak_ref_init(&ref->page, page);
  ref->generation = generation;
  return ref;
}

static void on_window_object_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame, gpointer data) {
  (void)data;
  if (!webkit_frame_is_main_frame(frame)) return;
  const char *uri = webkit_frame_get_uri(frame);
  if (!uri || !g_str_has_prefix(uri, origin_prefix)) return;
  JSCContext *context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_weak_ref_set(&shown_page, page);
  call_guard_wrap_fetch(context);
  JSCValue *api = jsc_value_new_object(context, NULL, NULL);
  guint64 generation = ++last_generation;
  JSCValue *read = jsc_value_new_function(context, "readBody", G_CALLBACK(read_body), page_ref(page, generation), free_page_ref,
                                          G_TYPE_NONE, 3, G_TYPE_DOUBLE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue *fetch = jsc_value_new_function(context, "fetch", G_CALLBACK(start_fetch), page_ref(page, generation), free_page_ref,
                                           G_TYPE_DOUBLE, 2, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue *cancel = jsc_value_new_function(context, "cancel", G_CALLBACK(cancel_fetch), page_ref(page, generation),
                                            free_page_ref, G_TYPE_NONE, 1, G_TYPE_DOUBLE);
  jsc_value_object_define_property_data(api, "readBody", JSC_VALUE_PROPERTY_ENUMERABLE, read);
  jsc_value_object_define_property_data(api, "fetch", JSC_VALUE_PROPERTY_ENUMERABLE, fetch);
  jsc_value_object_define_property_data(api, "cancel", JSC_VALUE_PROPERTY_ENUMERABLE, cancel);
  JSCValue *collect = jsc_value_new_function(context, "collectGarbage", G_CALLBACK(collect_garbage),
                                             page_ref(page, generation), free_page_ref, G_TYPE_NONE, 0);
  jsc_value_object_define_property_data(api, "collectGarbage", JSC_VALUE_PROPERTY_ENUMERABLE, collect);
  JSCValue *global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, "__DW_BULK__", 0, api);  /* not writable, not configurable */
  g_object_unref(global);
  g_object_unref(read);
  g_object_unref(fetch);
  g_object_unref(cancel);
  g_object_unref(collect);
  g_object_unref(api);
  g_object_unref(context);
}

static gboolean requests_on_their_way(void) { return bulk_in_flight > 0; }

G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension *extension,
                                                                    const GVariant *user_data) {
  GVariant *data = (GVariant *)user_data;
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE("(sssbst)"))) return;
  const char *protocol = NULL, *origin = NULL, *key = NULL, *call_scheme = NULL;
  gboolean mapping = FALSE;
  guint64 call_cap = 0;
  g_variant_get(data, "(&s&s&sb&st)", &protocol, &origin, &key, &mapping, &call_scheme, &call_cap);
  if (strcmp(protocol, PROTOCOL) != 0 || !*origin || !*key) return;
  if (!call_guard_start(extension, call_scheme, call_cap)) return;
  origin_prefix = g_strconcat(origin, "/", NULL);
  run_key = g_strdup(key);
  mapped_body_busy_when(requests_on_their_way);
  mapped_body_collect_with(collect_mapped_bodies);
  mapped_bodies_allow(mapping);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   NULL);
}
