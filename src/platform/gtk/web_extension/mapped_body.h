/* Bodies handed to the page without a copy: a sealed memory file mapped
 * into the page's own memory. */
#pragma once

#include <jsc/jsc.h>

/* Bodies at least this long are mapped; shorter ones are cheaper to copy. */
#define MAPPED_BODY_MIN ((gsize)256 << 10)

/* A Uint8Array of exactly `size` bytes over the sealed file `fd`, mapped
 * privately (the page may write to it; the file never changes), or NULL when
 * it cannot be mapped now (the caller copies instead). Takes nothing from
 * `fd`: the caller closes it. */
JSCValue *mapped_body(JSCContext *context, int fd, gsize size);

/* Room for a body of `size` bytes on its way, in the same borrowed address
 * space: an empty Uint8Array at the start of an ArrayBuffer of `size` bytes
 * of empty memory, or NULL. Its pieces go in with mapped_place, or are
 * copied into it. */
JSCValue *mapped_room(JSCContext *context, gsize size);

/* Maps the sealed file `fd` of `size` bytes at `offset` into the data
 * `room` of a buffer mapped_room made with `room_size` bytes. FALSE when
 * the bytes cannot go there so (`offset` not on a page, no room left): the
 * caller copies them instead. */
gboolean mapped_place(guint8 *room, gsize room_size, gsize offset, int fd, gsize size);

/* Whether bodies may be mapped at all (the host's start-up data says so):
 * while not, mapped_body and mapped_room answer NULL and bodies are copied. */
void mapped_bodies_allow(gboolean allow);

/* Stretches of address space are made only while `is_busy` says no request
 * is on its way (checked every 50 ms). */
void mapped_body_busy_when(gboolean (*is_busy)(void));

/* How to make the engine collect garbage at once (on the main thread): done
 * once no request is on its way (as `is_busy` says) after a long body has
 * left too little of the borrowed address space for another as long, so
 * that the bodies the page has dropped give theirs back before the next. */
void mapped_body_collect_with(void (*collect_now)(void));
