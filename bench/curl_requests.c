/* The requests of one call, made by a minimal libcurl client in one
 * process: the lower bound the IVR's own requests are compared with.
 *
 *   curl-requests FILE   (lines "METHOD URL BODY", BODY may be empty)
 */
#include <curl/curl.h>
#include <stdio.h>
#include <string.h>

static size_t discard(void* data, size_t size, size_t count, void* user) {
  (void)data;
  (void)user;
  return size * count;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* list = fopen(argv[1], "r");
  if (list == NULL) return 2;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  char line[8192];
  int failed = 0;
  while (fgets(line, sizeof(line), list) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    char* method = strtok(line, " ");
    char* url = strtok(NULL, " ");
    char* body = strtok(NULL, "");
    if (method == NULL || url == NULL) continue;
    CURL* handle = curl_easy_init();
    struct curl_slist* headers = curl_slist_append(NULL, "PreAuthorization: Bearer k1");
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    if (strcmp(method, "POST") == 0) curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body != NULL ? body : "");
    if (curl_easy_perform(handle) != CURLE_OK) failed = 1;
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
  }
  fclose(list);
  curl_global_cleanup();
  return failed;
}
