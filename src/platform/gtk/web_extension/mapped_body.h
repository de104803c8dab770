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
