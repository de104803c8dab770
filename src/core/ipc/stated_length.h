/* The length a call over the ipc scheme states for its body, in its address:
 * the query holds exactly one `length` parameter, written as decimal digits
 * (no escapes). The host reads a body no further than one byte past it, and
 * the web process lets no call leave it without one (docs/channel.md); both
 * read it with this, so they never disagree about what a call states.
 * Plain C as well as C++: the web process extension is C. */
#ifndef DW_SHELL_IPC_STATED_LENGTH_H
#define DW_SHELL_IPC_STATED_LENGTH_H

#include <stdint.h>
#include <string.h>

/* 1 with *length set (UINT64_MAX for a number too large for it), or 0 when
 * the query states no length: no `length` parameter, more than one, or one
 * whose value is empty or not all digits. `query` is the part after `?`
 * (without the fragment); NULL states nothing. */
static inline int dw_stated_body_length(const char *query, uint64_t *length) {
  int found = 0;
  uint64_t value = 0;
  const char *at = query;
  while (at && *at) {
    const char *end = strchr(at, '&');
    size_t size = end ? (size_t)(end - at) : strlen(at);
    if (size >= 6 && memcmp(at, "length", 6) == 0 && (size == 6 || at[6] == '=')) {
      if (found || size <= 7) return 0;
      found = 1;
      for (size_t i = 7; i < size; i++) {
        if (at[i] < '0' || at[i] > '9') return 0;
        uint64_t digit = (uint64_t)(at[i] - '0');
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
      }
    }
    at = end ? end + 1 : NULL;
  }
  if (found) *length = value;
  return found;
}

#endif
