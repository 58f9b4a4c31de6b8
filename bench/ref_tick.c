/* The reference for the idle figures: a program that waits for its line in
 * slices of 100 milliseconds and does nothing else, ten wakeups a second.
 * What it costs is what any wait that looks at the clock ten times a second
 * costs on this machine. */
#include <poll.h>
#include <unistd.h>

int main(void) {
  for (;;) {
    struct pollfd p = {0, POLLIN, 0};
    int n = poll(&p, 1, 100);
    if (n > 0) {
      char buf[256];
      if (read(0, buf, sizeof buf) <= 0) return 0;
    }
  }
}
