/* Reading a long body ahead of the page. Once the host has told the length
 * of a body before its first piece and room is made for all of it, the
 * pieces are asked for at once, each as soon as the one before it is in,
 * and copied (or mapped) into the room as they come; the page's readBody
 * calls for that body take what is there. */
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "bulk_extension.h"
#include "mapped_body.h"
#include "read_ahead.h"

/* A body the extension made room for, read ahead of the page: one read is
 * at the host whenever the room has space left, and each answer is copied
 * into the room on arrival. The page's reads take what has been copied. The
 * room's buffer is held weakly: a page that drops the body drops the room,
 * and the reading stops at the next answer. */
typedef struct {
  guint64 rid;
  GWeakRef page;
  guint64 generation;   /* the page it reads for (PageRef): a later page's is another */
  JSCWeakValue *buffer; /* the room's ArrayBuffer */
  guint64 filled;       /* bytes copied into it */
  guint64 handed;       /* bytes given to the page */
  gboolean asking;      /* a read is at the host */
  gboolean ended;       /* the host said the body is over */
  char *error;
  WebKitUserMessage *held; /* an answer too large for the room, for the page's next read */
  Pending *waiter;         /* the page's read, waiting for bytes */
  gboolean released;       /* the page has had the end: freed when the read at the host comes back */
  gboolean mapped;         /* the room is borrowed address space (mapped_room): pieces may be mapped into it */
} Ahead;

static GHashTable *aheads; /* rid -> Ahead */

static void on_ahead_reply(GObject *source, GAsyncResult *result, gpointer user_data);

static void ahead_free(Ahead *a) {
  if (!a->released) g_hash_table_remove(aheads, &a->rid);
  g_weak_ref_clear(&a->page);
  g_clear_object(&a->buffer);
  g_clear_object(&a->held);
  g_free(a->error);
  g_free(a);
}

/* Bodies no page can read any more: their room is gone and no read of
 * theirs is at the host (one that is ends them when it comes back). */
static void ahead_sweep(void) {
  if (!aheads) return;
  GHashTableIter it;
  gpointer value;
  GSList *gone = NULL;
  g_hash_table_iter_init(&it, aheads);
  while (g_hash_table_iter_next(&it, NULL, &value)) {
    Ahead *a = value;
    if (a->asking || a->waiter) continue;
    JSCValue *buffer = jsc_weak_value_get_value(a->buffer);
    if (buffer) g_object_unref(buffer);
    else gone = g_slist_prepend(gone, a);
  }
  for (GSList *l = gone; l; l = l->next) ahead_free(l->data);
  g_slist_free(gone);
}

/* The page has had the body's end: later reads of it go to the host, which
 * no longer knows it. */
static void ahead_release(Ahead *a) {
  if (!a->asking) {
    ahead_free(a);
    return;
  }
  g_hash_table_remove(aheads, &a->rid);
  a->released = TRUE;
}

/* The body ends with this failure (the first one, when there are more). */
static void ahead_fail(Ahead *a, const char *error) {
  a->ended = TRUE;
  if (!a->error) a->error = g_strdup(error);
}

static void ahead_ask(Ahead *a) {
  WebKitWebPage *page = g_weak_ref_get(&a->page);
  if (!page) {
    ahead_fail(a, "the page is gone");
    return;
  }
  a->asking = TRUE;
  bulk_in_flight++;
  webkit_web_page_send_message_to_view(page, read_message(a->rid), NULL, on_ahead_reply, a);
  g_object_unref(page);
}

/* Gives the waiting read what there is: the bytes copied since the last
 * read, the answer held back, the failure or the end. */
static void ahead_serve(Ahead *a) {
  Pending *p = a->waiter;
  if (!p) return;
  JSCValue *buffer = jsc_weak_value_get_value(a->buffer);
  if (a->handed < a->filled && buffer) {
    a->waiter = NULL;
    JSCValue *view = jsc_value_new_typed_array_with_buffer(buffer, JSC_TYPED_ARRAY_UINT8, (gsize)a->handed,
                                                           (gssize)(a->filled - a->handed));
    a->handed = a->filled;
    gboolean last = a->ended && !a->held && !a->error;
    if (last) ahead_release(a);
    finish(p, NULL, NULL, view, last);
    g_object_unref(view);
  } else if (a->held) {
    /* From here on the body is read as any other: the host answers the page's reads. */
    a->waiter = NULL;
    WebKitUserMessage *held = g_object_ref(a->held);
    ahead_release(a);
    answer_read(NULL, p, held, webkit_user_message_get_parameters(held));
    g_object_unref(held);
  } else if (a->error || !buffer) {
    a->waiter = NULL;
    char *error = g_strdup(a->error ? a->error : "the body's room is gone");
    ahead_release(a);
    finish(p, error, NULL, NULL, FALSE);
    g_free(error);
  } else if (a->ended) {
    a->waiter = NULL;
    ahead_release(a);
    JSCValue *empty = jsc_value_new_typed_array(p->context, JSC_TYPED_ARRAY_UINT8, 0);
    finish(p, NULL, NULL, empty, TRUE);
    g_object_unref(empty);
  } else if (!a->asking) {
    ahead_ask(a);
  }
  if (buffer) g_object_unref(buffer);
}

/* Starts reading ahead into `room`, the empty view at the start of the room
 * made for body `rid`. */
void ahead_start(WebKitWebPage *page, guint64 generation, guint64 rid, JSCValue *room, gboolean mapped) {
  if (!page || !rid || !room) return;
  if (!aheads) aheads = g_hash_table_new(g_int64_hash, g_int64_equal);
  ahead_sweep();
  if (g_hash_table_contains(aheads, &rid)) return;
  JSCValue *buffer = jsc_value_typed_array_get_buffer(room);
  if (!buffer) return;
  Ahead *a = g_new0(Ahead, 1);
  a->rid = rid;
  g_weak_ref_init(&a->page, page);
  a->generation = generation;
  a->buffer = jsc_weak_value_new(buffer);
  a->mapped = mapped;
  g_object_unref(buffer);
  g_hash_table_insert(aheads, &a->rid, a);
  ahead_ask(a);
}

/* Puts an answer's pieces into the room `data` (of `capacity` bytes) behind
 * the bytes before them: mapped while the room is borrowed address space
 * and each piece starts on a page (all pieces but a body's last are whole
 * pages), copied from the first one that cannot be. FALSE with *error set. */
static gboolean place_pieces(Ahead *a, WebKitUserMessage *reply, const guint64 *size_of, gsize count, guint8 *data,
                             gsize capacity, const char **error) {
  GUnixFDList *fds = webkit_user_message_get_fd_list(reply);
  guint64 at = a->filled;
  gsize i = 0;
  for (; a->mapped && i < count; i++) {
    int fd = g_unix_fd_list_get(fds, (gint)i, NULL);
    gboolean sealed = sealed_at(fd, size_of[i]);
    gboolean placed = sealed && mapped_place(data, capacity, (gsize)at, fd, (gsize)size_of[i]);
    if (fd >= 0) close(fd);
    if (!sealed) {
      *error = "a body piece's file is not sealed at its size";
      return FALSE;
    }
    if (!placed) break;
    at += size_of[i];
  }
  return i == count || copy_pieces(reply, i, size_of + i, count - i, data + at, error);
}

static void on_ahead_reply(GObject *source, GAsyncResult *result, gpointer user_data) {
  Ahead *a = user_data;
  a->asking = FALSE;
  bulk_in_flight--;
  WebKitUserMessage *reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, NULL);
  if (a->released) {
    ahead_free(a);
    if (reply) g_object_unref(reply);
    return;
  }
  GVariant *params = reply ? webkit_user_message_get_parameters(reply) : NULL;
  JSCValue *buffer = jsc_weak_value_get_value(a->buffer);
  if (!buffer && !a->waiter) {
    /* Nobody will read the rest: the host ends the body when it is left idle. */
    ahead_free(a);
  } else if (a->error) {
    /* An answer to a read sent before the failure: the body ends at the failure. */
    ahead_serve(a);
  } else if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(attbs)"))) {
    ahead_fail(a, reply ? "the host's answer has the wrong form" : "the host did not answer");
    ahead_serve(a);
  } else {
    GVariant *sizes = NULL;
    guint64 rest = 0;
    gboolean last = FALSE;
    const char *failure = NULL;
    g_variant_get(params, "(@attb&s)", &sizes, &rest, &last, &failure);
    const guint64 *size_of = NULL;
    gsize count = g_variant_n_children(sizes);
    guint64 total = 0;
    const char *problem = NULL;
    gsize capacity = 0;
    guint8 *data = buffer ? jsc_value_array_buffer_get_data(buffer, &capacity) : NULL;
    if (failure && *failure) {
      ahead_fail(a, failure);
    } else if (count == 0) {
      a->ended = last;
    } else if (!piece_sizes(reply, sizes, &size_of, &count, &total, &problem)) {
      ahead_fail(a, problem);
    } else if (!data || total > capacity - a->filled) {
      a->held = g_object_ref(reply);
    } else {
      a->ended = last;
      if (!last) ahead_ask(a); /* the next piece is asked for while this one is copied */
      if (place_pieces(a, reply, size_of, count, data, capacity, &problem)) a->filled += total;
      else ahead_fail(a, problem);
    }
    g_variant_unref(sizes);
    if (!a->ended && !a->held && !a->asking) ahead_ask(a);
    ahead_serve(a);
  }
  if (buffer) g_object_unref(buffer);
  if (reply) g_object_unref(reply);
}

char *ahead_refusal(guint64 rid, guint64 generation) {
  Ahead *a = aheads ? g_hash_table_lookup(aheads, &rid) : NULL;
  if (!a) return NULL;
  if (a->generation != generation) return g_strdup_printf("resource id %" G_GUINT64_FORMAT " belongs to another page", rid);
  return a->waiter ? g_strdup("a read of this body is pending already") : NULL;
}

gboolean ahead_take(guint64 rid, Pending *p) {
  Ahead *a = aheads ? g_hash_table_lookup(aheads, &rid) : NULL;
  if (!a) return FALSE;
  a->waiter = p;
  ahead_serve(a);
  return TRUE;
}
