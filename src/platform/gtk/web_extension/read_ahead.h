/* Long bodies read ahead of the page (read_ahead.c). */
#pragma once

#include "bulk_extension.h"

/* Starts reading ahead into `room`, the empty view at the start of the room
 * made for body `rid` for the page `generation` (PageRef; `mapped`: borrowed
 * address space, see mapped_body.h). */
void ahead_start(WebKitWebPage *page, guint64 generation, guint64 rid, JSCValue *room, gboolean mapped);

/* Why a read of body `rid` from the page `generation` cannot be
 * served (newly allocated): the body is read ahead for another page (one
 * before a navigation), or a read of it is waiting already; NULL when it can. */
char *ahead_refusal(guint64 rid, guint64 generation);

/* Whether body `rid` is read ahead; then the page's read `p` is served
 * from what has come. */
gboolean ahead_take(guint64 rid, Pending *p);
