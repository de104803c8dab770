/* Long bodies read ahead of the page (read_ahead.c). */
#pragma once

#include "bulk_extension.h"

/* Starts reading ahead into `room`, the empty view at the start of the room
 * made for body `rid` (`mapped`: borrowed address space, see mapped_body.h). */
void ahead_start(WebKitWebPage *page, guint64 rid, JSCValue *room, gboolean mapped);

/* Whether a read of body `rid` read ahead is waiting already. */
gboolean ahead_busy(guint64 rid);

/* Whether body `rid` is read ahead; then the page's read `p` is served
 * from what has come. */
gboolean ahead_take(guint64 rid, Pending *p);
