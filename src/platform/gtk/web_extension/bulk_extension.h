/* What the parts of the web process extension share: a read or fetch the
 * page is waiting for, its answer, and the reading of an answer's pieces. */
#pragma once

#include <webkit2/webkit-web-extension.h>

/* The page an API function belongs to, and which of the pages shown in its
 * main frame it was made for (the API is made anew for each). */
typedef struct {
  GWeakRef page;
  guint64 generation;
} PageRef;

typedef struct {
  JSCContext *context;
  JSCValue *done;
  JSCValue *room;     /* a read's Uint8Array to fill, or NULL */
  gboolean with_head; /* a fetch: the answer leads with the response head */
  guint64 rid;        /* a read's body */
  guint64 generation; /* the page's (PageRef) */
} Pending;

/* Requests and reads awaiting their answer, the page's and read ahead. */
extern guint bulk_in_flight;

/* Calls the page's callback with the failure, or the bytes (and the head,
 * for a fetch), and frees the read. */
void finish(Pending *p, const char *error, const char *head, JSCValue *bytes, gboolean last);

/* Answers a read or fetch from the host's reply. */
void answer_read(WebKitWebPage *page, Pending *p, WebKitUserMessage *reply, GVariant *params);

/* The message that asks the host for the next answer of body `rid`. */
WebKitUserMessage *read_message(guint64 rid);

/* Sizes of an answer's pieces and their sum; FALSE with *error set when the
 * files do not match them. */
gboolean piece_sizes(WebKitUserMessage *reply, GVariant *sizes, const guint64 **size_of, gsize *count,
                     guint64 *total, const char **error);

/* Whether a piece's file can no longer change and holds `size` bytes. */
gboolean sealed_at(int fd, guint64 size);

/* Reads `count` of the answer's pieces, from its file number `first_file`
 * on, to `to` one after another. FALSE with *error set. */
gboolean copy_pieces(WebKitUserMessage *reply, gsize first_file, const guint64 *size_of, gsize count, guint8 *to,
                     const char **error);
