// SPDX-License-Identifier: BSL-1.0
/* Preloaded into the program by the tests: a system whose random source
 * cannot be read. Every way a C or C++ library reaches it through the C
 * library fails: getentropy, getrandom and the raw system call, opening
 * the random devices by any of the open calls, and reading one already open.
 * arc4random has no way to report a failure (glibc ends the process when it
 * finds no source), so it is only recorded and passed on.
 *
 * With SHUFFLE_SORT_RANDOM_LOG naming a file, each call refused or passed on
 * adds a line to it, so that a test can tell what the library reached for.
 * Written in C so that it brings no C++ runtime of its own into the
 * program it is loaded into. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

/* Linux's memory devices: /dev/random and /dev/urandom are minors of it. */
enum { mem_major = 1, random_minor = 8, urandom_minor = 9 };

/* Whether `path` names one of the random devices. */
static int random_path(const char* path) {
  return path != NULL && (strcmp(path, "/dev/urandom") == 0 || strcmp(path, "/dev/random") == 0);
}

/* Whether `fd` is open on one of the random devices, however it was opened. */
static int random_fd(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  return major(st.st_rdev) == mem_major &&
         (minor(st.st_rdev) == random_minor || minor(st.st_rdev) == urandom_minor);
}

/* Points the function pointer `real` at the C library's own definition of
 * `name`, the one this file hides. The address is copied, since ISO C has no
 * conversion from dlsym's object pointer to a function pointer. */
static void find_next(void* real, size_t size, const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  memcpy(real, &found, size);
}
#define NEXT(real, name) find_next(&(real), sizeof(real), name)

/* Adds `call` as a line to the file that SHUFFLE_SORT_RANDOM_LOG names, if any. */
static void note(const char* call) {
  const char* log = getenv("SHUFFLE_SORT_RANDOM_LOG");
  if (log == NULL) return;
  const int saved = errno;
  const int fd = open(log, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) {
    char line[64];
    const int n = snprintf(line, sizeof line, "%s\n", call);
    if (n > 0) {
      const ssize_t written = write(fd, line, (size_t)n);
      (void)written; /* a test that misses the line says so */
    }
    close(fd);
  }
  errno = saved;
}

/* Records `call`, then sets errno and returns -1, as a failed call does. */
static int refuse(const char* call, int err) {
  note(call);
  errno = err;
  return -1;
}

/* Records `call`, then sets errno and returns NULL, as a failed fopen does. */
static FILE* refuse_file(const char* call) {
  refuse(call, ENOENT);
  return NULL;
}

/* The mode argument of an open call, present only when a file may be made. */
#define MODE_OF(flags, last)             \
  mode_t mode = 0;                       \
  if ((flags) & (O_CREAT | O_TMPFILE)) { \
    va_list args;                        \
    va_start(args, last);                \
    mode = (mode_t)va_arg(args, int);    \
    va_end(args);                        \
  }

int getentropy(void* buf, size_t len) {
  (void)buf;
  (void)len;
  return refuse("getentropy", ENOSYS);
}

ssize_t getrandom(void* buf, size_t len, unsigned flags) {
  (void)buf;
  (void)len;
  (void)flags;
  return refuse("getrandom", ENOSYS);
}

/* Any other system call goes through unchanged, with the six argument
 * words that the kernel interface has. */
long syscall(long number, ...) {
  if (number == SYS_getrandom) return refuse("syscall(SYS_getrandom)", ENOSYS);
  va_list args;
  va_start(args, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(args, long);
  va_end(args);
  long (*real)(long, ...);
  NEXT(real, "syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int open(const char* path, int flags, ...) {
  MODE_OF(flags, flags)
  if (random_path(path)) return refuse("open", ENOENT);
  int (*real)(const char*, int, ...);
  NEXT(real, "open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  MODE_OF(flags, flags)
  if (random_path(path)) return refuse("open64", ENOENT);
  int (*real)(const char*, int, ...);
  NEXT(real, "open64");
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  MODE_OF(flags, flags)
  if (random_path(path)) return refuse("openat", ENOENT);
  int (*real)(int, const char*, int, ...);
  NEXT(real, "openat");
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  MODE_OF(flags, flags)
  if (random_path(path)) return refuse("openat64", ENOENT);
  int (*real)(int, const char*, int, ...);
  NEXT(real, "openat64");
  return real(dir, path, flags, mode);
}

/* The checked forms that _FORTIFY_SOURCE builds call instead. */
int __open_2(const char* path, int flags) {
  if (random_path(path)) return refuse("__open_2", ENOENT);
  int (*real)(const char*, int);
  NEXT(real, "__open_2");
  return real(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (random_path(path)) return refuse("__open64_2", ENOENT);
  int (*real)(const char*, int);
  NEXT(real, "__open64_2");
  return real(path, flags);
}

int __openat_2(int dir, const char* path, int flags) {
  if (random_path(path)) return refuse("__openat_2", ENOENT);
  int (*real)(int, const char*, int);
  NEXT(real, "__openat_2");
  return real(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags) {
  if (random_path(path)) return refuse("__openat64_2", ENOENT);
  int (*real)(int, const char*, int);
  NEXT(real, "__openat64_2");
  return real(dir, path, flags);
}

FILE* fopen(const char* path, const char* how) {
  if (random_path(path)) {
    return refuse_file("fopen");
  }
  FILE* (*real)(const char*, const char*);
  NEXT(real, "fopen");
  return real(path, how);
}

FILE* fopen64(const char* path, const char* how) {
  if (random_path(path)) {
    return refuse_file("fopen64");
  }
  FILE* (*real)(const char*, const char*);
  NEXT(real, "fopen64");
  return real(path, how);
}

ssize_t read(int fd, void* buf, size_t len) {
  if (random_fd(fd)) return refuse("read", EIO);
  ssize_t (*real)(int, void*, size_t);
  NEXT(real, "read");
  return real(fd, buf, len);
}

uint32_t arc4random(void) {
  note("arc4random");
  uint32_t (*real)(void);
  NEXT(real, "arc4random");
  return real();
}

void arc4random_buf(void* buf, size_t len) {
  note("arc4random_buf");
  void (*real)(void*, size_t);
  NEXT(real, "arc4random_buf");
  real(buf, len);
}

uint32_t arc4random_uniform(uint32_t bound) {
  note("arc4random_uniform");
  uint32_t (*real)(uint32_t);
  NEXT(real, "arc4random_uniform");
  return real(bound);
}
