/* The reference for the start-up figure: prints the bytes of the file named
 * by its argument (the bytes the door shows up to the first text of the shop)
 * and then waits to be ended, as the door waits for a key. */
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 1;
  static char buf[1 << 16];
  size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  if (write(1, buf, n) != (ssize_t)n) return 1;
  char key;
  (void)read(0, &key, 1);
  return 0;
}
