/* The reference for the key-to-echo latency: a blocking read of whatever the
 * line has, written straight back. Nothing else. */
#include <unistd.h>

int main(void) {
  char buf[256];
  for (;;) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) return 0;
    if (write(1, buf, (size_t)n) != n) return 1;
  }
}
