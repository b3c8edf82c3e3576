/* The requests of the reference ISP call, made by a minimal libcurl client
 * in one process: the lower bound of what the service round trips cost.
 *
 *   isp_requests BASE_URL RUNS  -> prints the median time of one set in ms */
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* libcurl write callback that drops every reply body; returning the full size tells libcurl all
   bytes were taken, since any smaller count would end the transfer as a failure. */
static size_t discard(void* data, size_t size, size_t count, void* user) {
  (void)data;
  (void)user;
  return size * count;
}

/* Each request gets a fresh easy handle and header list, so every request pays its own connection
   setup as the measured call does; any failed transfer ends the process with status 1 and no time
   printed. */
static void perform(const char* base, const char* method, const char* path, const char* body, int json) {
  char url[512];
  snprintf(url, sizeof(url), "%s%s", base, path);
  CURL* handle = curl_easy_init();
  struct curl_slist* headers = NULL;
  headers = curl_slist_append(headers, "PreAuthorization: Bearer tk");
  headers = curl_slist_append(headers, "x-ivr-plugin-id: 7");
  headers = curl_slist_append(headers, "x-ivr-plugin-driver: ixc");
  if (json) headers = curl_slist_append(headers, "Content-Type: application/json");
  curl_easy_setopt(handle, CURLOPT_URL, url);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
  /* Only "POST" sets a body, which also makes libcurl send a POST; every other method string
     leaves the default GET. */
  if (strcmp(method, "POST") == 0) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body);
  }
  if (curl_easy_perform(handle) != CURLE_OK) {
    fprintf(stderr, "request %s failed\n", path);
    exit(1);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(handle);
}

static const char* const kEvent =
    "{\"callerId\":\"5511999990000\",\"channel\":\"SIP/1\",\"destination\":\"main\",\"eventModule\":"
    "\"plugin\",\"eventType\":\"authenticated\",\"linkedId\":\"1.2\",\"source\":\"5511999990000\","
    "\"uniqueId\":\"1.2\"}\n";
static const char* const kIntegration =
    "{\"data\":\"12345678901\",\"event\":\"forward\",\"module\":\"ivr.dorvik\",\"source\":"
    "\"5511999990000\",\"uniqueId\":\"1.2\"}\n";

/* One timed set: seven requests in a fixed order, each finished before the next starts. */
static void oneCall(const char* base) {
  perform(base, "GET", "/service/v1/ready", NULL, 0);
  perform(base, "POST", "/service/v1/logger", kEvent, 1);
  perform(base, "POST", "/service/v1/logger", kEvent, 1);
  perform(base, "GET", "/service/v1/isp/ixc/7/phone/5511999990000", NULL, 0);
  perform(base, "POST", "/service/v1/integration/log", kIntegration, 0);
  perform(base, "POST", "/service/v1/logger", kEvent, 1);
  perform(base, "POST", "/service/v1/integration/log", kIntegration, 0);
}

static int compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  /* Yields -1, 0 or 1 by comparison rather than subtraction, which for doubles could truncate a
     small difference to 0. */
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int runs = atoi(argv[2]);
  /* atoi gives 0 for text that is not a number, so a RUNS of "abc" or "0" still measures one set. */
  if (runs < 1) runs = 1;
  double* times = calloc((size_t)runs, sizeof(double));
  curl_global_init(CURL_GLOBAL_DEFAULT);
  /* An untimed first set keeps one-time start-up costs out of the measured sets. */
  oneCall(argv[1]);
  for (int i = 0; i < runs; ++i) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    oneCall(argv[1]);
    clock_gettime(CLOCK_MONOTONIC, &end);
    /* The second and nanosecond differences are summed separately: from 1.900 s to 2.050 s gives 1
       * 1000 + (50000000 - 900000000) / 1e6 = 150 ms, the negative nanosecond part offset by the
       seconds. */
    times[i] = (end.tv_sec - start.tv_sec) * 1000.0 + (end.tv_nsec - start.tv_nsec) / 1e6;
  }
  qsort(times, (size_t)runs, sizeof(double), compare);
  /* For an odd count this is the middle value (5 runs: times[2]); for an even count the upper of
     the two middle ones (4 runs: times[2]). */
  printf("%.3f\n", times[runs / 2]);
  free(times);
  curl_global_cleanup();
  return 0;
}
