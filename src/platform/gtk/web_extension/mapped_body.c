/* Bodies handed to the page without a copy.
 *
 * Copying a body out of its memory file costs a read of every byte, and on
 * this kind of machine the first read of bytes another process has just
 * written is slow (1.5-2 ms a MiB in the page's process, against 0.2 ms for
 * a second read), as is the fresh memory the engine zeroes for a new array
 * (up to 3 ms a MiB). Mapping the file instead costs neither.
 *
 * The engine takes outside memory for an ArrayBuffer only inside its own
 * region for such buffers (elsewhere it refuses, ending the process), so the
 * address space comes from an ArrayBuffer the engine made: a stretch of it,
 * emptied, where each body's file is mapped over a free span. When the page
 * has dropped a body, the engine calls back and the span becomes plain empty
 * memory again, free for the next body. The stretch is never given back to
 * the engine while a span holds a file.
 *
 * The engine finds a dropped body only when it collects, and it collects
 * when the page allocates, which a page mapping its bodies hardly does: a
 * long body the page had long dropped still held the stretch when the next
 * one came, most rounds of a 16 MiB fetch after another, so that one was
 * copied (9-12 ms for 16 MiB in the page's process, against 0.5 ms mapped).
 * So once the stretch has too little room left for another body as long as
 * the last long one (or had none for it), the engine is made to collect as
 * soon as no request or read is on its way
 * (a full collection: 9-20 ms of the page's main thread here, about what
 * the copy it spares would cost, and spent while the page waits for
 * nothing). */
#include "mapped_body.h"

#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

/* The address space the stretch lends: bodies beyond it while it is full
 * are copied as before. There is one stretch per page. More would map more
 * bodies but hold more of them until the engine collects them: the engine
 * counts a stretch as memory in use and so collects less often, and the
 * files of mapped bodies stay until it does. With three, 16 MiB bodies came
 * faster but many small ones at once came 10-15% slower than with one. */
#define STRETCH_SIZE ((gsize)32 << 20)

/* Bodies from this length on are long: one that leaves too little of the
 * stretch for another makes the engine collect (below). */
#define LONG_BODY ((gsize)4 << 20)

typedef struct {
  gsize off, len;
} Span;

typedef struct {
  JSCContext *context;
  JSCValue *buffer; /* the engine's ArrayBuffer the address space belongs to */
  guint8 *base;     /* its first whole page */
  gsize size;
  GArray *used;     /* Span, by offset */
  guint users;      /* spans lent, plus one while it is the current stretch */
} Stretch;

typedef struct {
  Stretch *stretch;
  gsize off, len;
} Lent;

/* Guards the stretches' spans and users: the engine may drop a body on a
 * thread of its own. Never held across a call into the engine, which may
 * collect garbage and so call back. */
static GMutex lock;
static Stretch *current; /* the current page's */
static JSCContext *current_context;
static gboolean making;

static gsize page_size(void) {
  static gsize page;
  if (!page) page = (gsize)sysconf(_SC_PAGESIZE);
  return page;
}

static gboolean stretch_free(gpointer data) {
  Stretch *s = data;
  g_object_unref(s->buffer);
  g_object_unref(s->context);
  g_array_free(s->used, TRUE);
  g_free(s);
  return G_SOURCE_REMOVE;
}

/* With the lock held. The last user frees the stretch on the main thread. */
static void stretch_unuse(Stretch *s) {
  if (--s->users == 0) g_idle_add(stretch_free, s);
}

static gboolean (*busy)(void);

void mapped_body_busy_when(gboolean (*is_busy)(void)) { busy = is_busy; }

static void (*collect)(void);
static gboolean collecting;
static gsize last_long; /* the length of the last long body that asked for a span */

void mapped_body_collect_with(void (*collect_now)(void)) { collect = collect_now; }

static gboolean collect_when_idle(gpointer data) {
  (void)data;
  if (busy && busy()) return G_SOURCE_CONTINUE;
  collecting = FALSE;
  last_long = 0; /* once for each long body, never for the short ones after it alone */
  if (collect) collect();
  return G_SOURCE_REMOVE;
}

/* Off until the host allows it (it checks the engine's version and its switches). */
static gboolean allowed;

void mapped_bodies_allow(gboolean allow) { allowed = allow; }

/* Makes a stretch between the page's requests: the engine zeroes the whole
 * buffer when it makes it (tens of ms where fresh memory is slow), which is
 * not for a body on its way to wait on. */
static gboolean stretch_make(gpointer data) {
  JSCContext *context = data;
  if (busy && busy()) return G_SOURCE_CONTINUE;
  gsize page = page_size();
  JSCValue *array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, STRETCH_SIZE + page);
  JSCValue *buffer = jsc_value_is_typed_array(array) ? jsc_value_typed_array_get_buffer(array) : NULL;
  g_object_unref(array);
  gsize length = 0;
  guint8 *data_at = buffer ? jsc_value_array_buffer_get_data(buffer, &length) : NULL;
  Stretch *s = NULL;
  if (data_at && length >= STRETCH_SIZE + page) {
    s = g_new0(Stretch, 1);
    s->context = g_object_ref(context);
    s->buffer = g_object_ref(buffer);
    s->base = (guint8 *)(((uintptr_t)data_at + page - 1) & ~(uintptr_t)(page - 1));
    s->size = STRETCH_SIZE;
    s->used = g_array_new(FALSE, FALSE, sizeof(Span));
    s->users = 1;
    /* Only address space: its zeroed pages go back to the system. */
    (void)madvise(s->base, s->size, MADV_DONTNEED);
  }
  if (buffer) g_object_unref(buffer);
  g_mutex_lock(&lock);
  making = FALSE;
  if (s && context == current_context && !current) current = s;
  else if (s) stretch_unuse(s); /* made for a page that is gone */
  g_mutex_unlock(&lock);
  return G_SOURCE_REMOVE;
}

/* Frees the span at `off` of `s`, which holds plain empty memory again. */
static void span_release(Stretch *s, gsize off) {
  g_mutex_lock(&lock);
  for (guint i = 0; i < s->used->len; i++)
    if (g_array_index(s->used, Span, i).off == off) {
      g_array_remove_index(s->used, i);
      break;
    }
  stretch_unuse(s);
  g_mutex_unlock(&lock);
}

/* The engine's callback for a body the page has dropped (any thread). */
static void give_back(gpointer data) {
  Lent *l = data;
  /* The file's pages go, and plain empty memory takes their place. Should
   * that fail, the span stays taken, and with it the stretch. */
  if (mmap(l->stretch->base + l->off, l->len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
      MAP_FAILED)
    span_release(l->stretch, l->off);
  g_free(l);
}

/* A free span of `len` bytes in `s`, taken; FALSE when none is. With the lock held. */
static gboolean span_take(Stretch *s, gsize len, gsize *off) {
  gsize at = 0;
  guint i = 0;
  for (; i < s->used->len; i++) {
    const Span *u = &g_array_index(s->used, Span, i);
    if (u->off - at >= len) break;
    at = u->off + u->len;
  }
  if (i == s->used->len && s->size - at < len) return FALSE;
  Span span = {at, len};
  g_array_insert_val(s->used, i, span);
  s->users++;
  *off = at;
  return TRUE;
}

/* The longest free span of `s`. With the lock held. */
static gsize largest_free(const Stretch *s) {
  gsize at = 0, best = 0;
  for (guint i = 0; i < s->used->len; i++) {
    const Span *u = &g_array_index(s->used, Span, i);
    best = MAX(best, u->off - at);
    at = u->off + u->len;
  }
  return MAX(best, s->size - at);
}

static gsize whole_pages(gsize size) {
  gsize page = page_size();
  return (size + page - 1) & ~(page - 1);
}

/* A span of `len` bytes in the current page's stretch, taken; NULL when it
 * has none (or there is no stretch yet: one is then made once no request is
 * on its way). */
static Stretch *span_find(JSCContext *context, gsize len, gsize *off) {
  if (len > STRETCH_SIZE) return NULL;
  g_mutex_lock(&lock);
  if (current_context != context) {
    /* Another page: the old stretch goes once its last body does. */
    if (current) stretch_unuse(current);
    current = NULL;
    current_context = context; /* compared only, never used */
  }
  Stretch *found = current && span_take(current, len, off) ? current : NULL;
  if (len >= LONG_BODY) last_long = len;
  if (collect && !collecting && last_long && (!found || largest_free(current) < last_long)) {
    collecting = TRUE;
    g_timeout_add_full(G_PRIORITY_LOW, 20, collect_when_idle, NULL, NULL);
  }
  if (!current && !making) {
    making = TRUE;
    g_timeout_add_full(G_PRIORITY_LOW, 50, stretch_make, g_object_ref(context), g_object_unref);
  }
  g_mutex_unlock(&lock);
  return found;
}

/* An ArrayBuffer of `size` bytes over the span at `off` of `s`, given back
 * when the page drops it. */
static JSCValue *span_buffer(JSCContext *context, Stretch *s, gsize off, gsize size) {
  Lent *lent = g_new(Lent, 1);
  *lent = (Lent){s, off, whole_pages(size)};
  JSCValue *buffer = jsc_value_new_array_buffer(context, s->base + off, size, give_back, lent);
  /* Without a buffer the span stays taken: whether the engine has called
   * back for it is not known. */
  return buffer;
}

/* Maps `size` bytes of sealed file `fd` at `at`, privately: the page may
 * write to its bytes, and the file stays as it is. On failure the range is
 * plain empty memory again; *lost says when even that failed (a process
 * that can map no memory at all). */
static gboolean map_file(guint8 *at, int fd, gsize size, gboolean *lost) {
  gsize len = whole_pages(size);
  if (mmap(at, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED) return TRUE;
  *lost = mmap(at, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED;
  return FALSE;
}

JSCValue *mapped_body(JSCContext *context, int fd, gsize size) {
  if (!allowed || size < MAPPED_BODY_MIN || fd < 0) return NULL;
  gsize off = 0;
  Stretch *s = span_find(context, whole_pages(size), &off);
  if (!s) return NULL;
  gboolean lost = FALSE;
  if (!map_file(s->base + off, fd, size, &lost)) {
    if (!lost) span_release(s, off);
    return NULL;
  }
  JSCValue *buffer = span_buffer(context, s, off, size);
  if (!buffer) return NULL;
  JSCValue *view = jsc_value_new_typed_array_with_buffer(buffer, JSC_TYPED_ARRAY_UINT8, 0, (gssize)size);
  g_object_unref(buffer);
  return view;
}

JSCValue *mapped_room(JSCContext *context, gsize size) {
  if (!allowed || size < MAPPED_BODY_MIN) return NULL;
  gsize off = 0;
  Stretch *s = span_find(context, whole_pages(size), &off);
  if (!s) return NULL;
  JSCValue *buffer = span_buffer(context, s, off, size);
  if (!buffer) return NULL;
  JSCValue *view = jsc_value_new_typed_array_with_buffer(buffer, JSC_TYPED_ARRAY_UINT8, 0, 0);
  g_object_unref(buffer);
  return view;
}

gboolean mapped_place(guint8 *room, gsize room_size, gsize offset, int fd, gsize size) {
  gsize page = page_size();
  if (fd < 0 || size == 0 || ((uintptr_t)room & (page - 1)) != 0 || (offset & (page - 1)) != 0 ||
      offset > room_size || size > room_size - offset)
    return FALSE;
  /* The whole pages stay inside the room's span, which ends on a page. On
   * failure they are empty memory again, for the caller's copy. */
  gboolean lost = FALSE;
  return map_file(room + offset, fd, size, &lost);
}
