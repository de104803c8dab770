/* The baseline of the small-bodies benchmark: libcurl alone fetching every
 * URL given at once on one multi handle (as the shell's HTTP service does),
 * bodies kept in memory. Prints the milliseconds and the bytes received.
 *   cc -O2 curl_many.c -lcurl && ./a.out URL... */
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct body {
  char *data;
  size_t size;
};

static size_t on_write(char *data, size_t size, size_t n, void *user) {
  struct body *b = user;
  size_t len = size * n;
  char *grown = realloc(b->data, b->size + len);
  if (!grown) return 0;
  memcpy(grown + b->size, data, len);
  b->data = grown;
  b->size += len;
  return len;
}

int main(int argc, char **argv) {
  int count = argc - 1;
  struct body *bodies = calloc((size_t)count + 1, sizeof *bodies);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURLM *multi = curl_multi_init();
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  for (int i = 0; i < count; i++) {
    CURL *easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, argv[i + 1]);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[i]);
    curl_multi_add_handle(multi, easy);
  }
  int running = 1;
  while (running) {
    curl_multi_perform(multi, &running);
    if (running) curl_multi_poll(multi, NULL, 0, 1000, NULL);
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  size_t total = 0;
  for (int i = 0; i < count; i++) total += bodies[i].size;
  printf("%.3f %zu\n", (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6, total);
  return 0;
}
