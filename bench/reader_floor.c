/* The floor for reading a teacher directory: opens, reads and closes every
 * file in the directory given as the one argument, and does nothing else
 * with the bytes. Each file is read until a read returns less than the
 * buffer, the least a reader can do (one read for a paper that fits).
 * Prints the number of files and bytes read.
 *
 * Build: cc -O2 -o reader_floor reader_floor.c */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char buffer[1 << 16];

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  DIR* dir = opendir(argv[1]);
  if (dir == NULL) {
    perror(argv[1]);
    return 1;
  }
  const int dir_fd = dirfd(dir);
  long files = 0, bytes = 0;
  struct dirent* entry;
  while ((entry = readdir(dir)) != NULL) {
    if (entry->d_type == DT_DIR) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
      bytes += got;
      if ((size_t)got < sizeof buffer) break;
    }
    close(fd);
    ++files;
  }
  closedir(dir);
  printf("%ld files, %ld bytes\n", files, bytes);
  return 0;
}
