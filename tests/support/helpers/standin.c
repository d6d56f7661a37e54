/* A stand-in for the suite's modules and installers in tests. Copied under a module's or an
 * installer's name, it appends what it was started with to the file named by STANDIN_LOG, one
 * JSON object a line:
 *   {"event":"start","pid":..,"exe":"..","cwd":"..","argv":[..],"ns":..}
 *   {"event":"end","pid":..,"ns":..}
 * and behaves as told by the environment, where NAME is its own file name in upper case with
 * every other character than A-Z and 0-9 made "_" (KOVA8.exe -> KOVA8_EXE); the variable with
 * the name wins over the general one:
 *   STANDIN_SLEEP_MS[_NAME]  milliseconds to sleep before ending (default 0)
 *   STANDIN_EXIT[_NAME]      exit status (default 0)
 *   STANDIN_CRASH[_NAME]=1   ends by abort() instead */
#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char buffer[1 << 16];
static size_t used;

static void put(const char* s) {
  size_t n = strlen(s);
  if (used + n < sizeof buffer) {
    memcpy(buffer + used, s, n);
    used += n;
  }
}

static void put_json(const char* s) {
  char escape[8];
  put("\"");
  for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
    if (*p == '"' || *p == '\\') {
      escape[0] = '\\';
      escape[1] = (char)*p;
      escape[2] = 0;
    } else if (*p < 0x20) {
      snprintf(escape, sizeof escape, "\\u%04x", *p);
    } else {
      escape[0] = (char)*p;
      escape[1] = 0;
    }
    put(escape);
  }
  put("\"");
}

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void flush_to(const char* log) {
  if (!log) return;
  int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, buffer, used) < 0) perror("standin");
  close(fd);
  used = 0;
}

static const char* setting(const char* general, const char* own_name) {
  char key[PATH_MAX + 64];
  snprintf(key, sizeof key, "%s_", general);
  size_t k = strlen(key);
  for (const char* p = own_name; *p && k + 1 < sizeof key; ++p) {
    char c = *p;
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    key[k++] = ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
  }
  key[k] = 0;
  const char* value = getenv(key);
  return value ? value : getenv(general);
}

int main(int argc, char** argv) {
  char exe[PATH_MAX] = "", cwd[PATH_MAX] = "", number[64];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) exe[n] = 0;
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  const char* own_name = strrchr(exe, '/') ? strrchr(exe, '/') + 1 : exe;
  const char* log = getenv("STANDIN_LOG");

  put("{\"event\":\"start\",\"pid\":");
  snprintf(number, sizeof number, "%d", (int)getpid());
  put(number);
  put(",\"exe\":");
  put_json(exe);
  put(",\"cwd\":");
  put_json(cwd);
  put(",\"argv\":[");
  for (int i = 0; i < argc; ++i) {
    if (i) put(",");
    put_json(argv[i]);
  }
  snprintf(number, sizeof number, "],\"ns\":%lld}\n", now_ns());
  put(number);
  flush_to(log);

  const char* sleep_ms = setting("STANDIN_SLEEP_MS", own_name);
  if (sleep_ms) {
    long long ms = atoll(sleep_ms);
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }

  snprintf(number, sizeof number, "{\"event\":\"end\",\"pid\":%d,\"ns\":%lld}\n", (int)getpid(),
           now_ns());
  put(number);
  flush_to(log);

  const char* crash = setting("STANDIN_CRASH", own_name);
  if (crash && strcmp(crash, "1") == 0) abort();
  const char* status = setting("STANDIN_EXIT", own_name);
  return status ? atoi(status) : 0;
}
