// A library a test preloads (LD_PRELOAD) into the program it runs, so that the program that ships
// carries no hook of its own: it stops the program just before a call, refuses what a file system
// or an older kernel would refuse, or fails a call as a full disk would. Set by environment:
//
//   INTERPOSED_STOP_BEFORE=mmap|write|fsync|linkat|rename|fstatat|fchown|openat:NAME  raise
//       SIGSTOP before the first such call (a mapping of a file or a write to a descriptor above 2;
//       any of rename, renameat, renameat2; an openat of the very path NAME), once: the test then
//       changes what it likes and sends SIGCONT. Several, separated by commas, stop once each.
//       The first mapping of a file is the input's, once it is open and before anything is
//       written; the first fstatat is the look at the last name of -o's path, once the kernel has
//       found what is there; the first fchown comes once the result is written, before the
//       temporary gets the replaced file's owner and mode. The first openat of a path's last name
//       is the open of what the walk found there (-i), or of the file -o replaces.
//   INTERPOSED_REFUSE=O_TMPFILE,AT_EMPTY_PATH  an open with O_TMPFILE fails with EOPNOTSUPP, as on
//       a file system without it; a linkat with AT_EMPTY_PATH fails with ENOENT, as on a kernel
//       that asks for CAP_DAC_READ_SEARCH.
//   INTERPOSED_FAIL=CALL:ERRNO:N  the Nth call (from 1) of CALL fails with errno ERRNO (a number);
//       N-M fails the Nth to the Mth. CALL is write, fsync, linkat, rename or readlinkat, "open"
//       for any open, or "exclusive" for an open with O_EXCL (a named temporary's, whose name may
//       be taken).
//   INTERPOSED_EMPTY_LINKS=1  readlinkat answers an empty text for every link, as a file system
//       that keeps empty links would (Linux itself refuses to make one).
//   INTERPOSED_NAME_MAX=N  fpathconf answers N for _PC_NAME_MAX, and a name made by an open with
//       O_CREAT, a linkat or a rename whose last part is longer than N fails with ENAMETOOLONG, as
//       on a file system whose names are shorter than the kernel's own limit.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool listed(const char *variable, const char *word) {
  const char *list = std::getenv(variable);
  if (!list) return false;
  const std::size_t length = std::strlen(word);
  for (const char *at = std::strstr(list, word); at; at = std::strstr(at + 1, word)) {
    const bool starts = at == list || at[-1] == ',';
    const bool ends = at[length] == '\0' || at[length] == ',';
    if (starts && ends) return true;
  }
  return false;
}

// Whether the entry from `entry` to `end` names `call`, or `call` of `path` ("openat:NAME").
bool namesCall(const char *entry, const char *end, const char *call, const char *path) {
  const std::size_t length = std::strlen(call);
  if (static_cast<std::size_t>(end - entry) < length || std::strncmp(entry, call, length) != 0)
    return false;
  if (entry + length == end) return true;
  return path && entry[length] == ':' &&
         std::string_view(entry + length + 1, static_cast<std::size_t>(end - entry) - length - 1) ==
             path;
}

// One bit for each entry of INTERPOSED_STOP_BEFORE that has stopped the program.
std::atomic<unsigned long> stopsMade{0};

void stopBefore(const char *call, const char *path = nullptr) {
  const char *list = std::getenv("INTERPOSED_STOP_BEFORE");
  if (!list) return;
  for (unsigned entry = 0; entry < 8 * sizeof stopsMade; ++entry) {
    const char *end = std::strchr(list, ',');
    if (!end) end = list + std::strlen(list);
    if (namesCall(list, end, call, path)) {
      const unsigned long bit = 1ul << entry;
      if (!(stopsMade.fetch_or(bit) & bit)) raise(SIGSTOP);
      return;
    }
    if (*end == '\0') return;
    list = end + 1;
  }
}

// Whether this call of `call` is one that INTERPOSED_FAIL names; errno is then set for it.
bool failsNow(const char *call) {
  static std::atomic<long> calls{0};
  const char *wanted = std::getenv("INTERPOSED_FAIL");
  if (!wanted) return false;
  const char *colon = std::strchr(wanted, ':');
  if (!colon || std::strncmp(wanted, call, static_cast<std::size_t>(colon - wanted)) != 0 ||
      std::strlen(call) != static_cast<std::size_t>(colon - wanted))
    return false;
  char *end = nullptr;
  const long error = std::strtol(colon + 1, &end, 10);
  const long first = *end == ':' ? std::strtol(end + 1, &end, 10) : 1;
  const long last = *end == '-' ? std::strtol(end + 1, nullptr, 10) : first;
  const long number = ++calls;
  if (number < first || number > last) return false;
  errno = static_cast<int>(error);
  return true;
}

// The limit INTERPOSED_NAME_MAX sets, or -1 where the file system's own holds.
long nameLimit() {
  const char *limit = std::getenv("INTERPOSED_NAME_MAX");
  return limit ? std::strtol(limit, nullptr, 10) : -1;
}

// Whether the last part of `path`, a name to be made, is longer than the limit; errno is then set.
bool nameTooLong(const char *path) {
  const long limit = nameLimit();
  const char *slash = std::strrchr(path, '/');
  const char *last = slash ? slash + 1 : path;
  if (limit < 0 || std::strlen(last) <= static_cast<std::size_t>(limit)) return false;
  errno = ENAMETOOLONG;
  return true;
}

template <typename Function>
Function next(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(arguments, int))
             : 0;
}

// Whether an open with `flags` is refused, with errno set.
bool refusedOpen(int flags) {
  if (failsNow("open") || ((flags & O_EXCL) && failsNow("exclusive"))) return true;
  if ((flags & O_TMPFILE) != O_TMPFILE || !listed("INTERPOSED_REFUSE", "O_TMPFILE")) return false;
  errno = EOPNOTSUPP;
  return true;
}

int openedAt(const char *name, int directory, const char *path, int flags, mode_t mode) {
  using OpenAt = int (*)(int, const char *, int, ...);
  stopBefore("openat", path);
  if (refusedOpen(flags) || ((flags & O_CREAT) && nameTooLong(path))) return -1;
  return next<OpenAt>(name)(directory, path, flags, mode);
}

int opened(const char *name, const char *path, int flags, mode_t mode) {
  using Open = int (*)(const char *, int, ...);
  if (refusedOpen(flags) || ((flags & O_CREAT) && nameTooLong(path))) return -1;
  return next<Open>(name)(path, flags, mode);
}

int renamed(const char *name, int from, const char *old, int to, const char *now, unsigned flags) {
  stopBefore("rename");
  if (failsNow("rename") || nameTooLong(now)) return -1;
  if (std::strcmp(name, "rename") == 0)
    return next<int (*)(const char *, const char *)>(name)(old, now);
  if (std::strcmp(name, "renameat") == 0)
    return next<int (*)(int, const char *, int, const char *)>(name)(from, old, to, now);
  return next<int (*)(int, const char *, int, const char *, unsigned)>(name)(from, old, to, now,
                                                                             flags);
}

} // namespace

extern "C" {

ssize_t write(int descriptor, const void *bytes, size_t count) {
  if (descriptor > 2) stopBefore("write");
  if (descriptor > 2 && failsNow("write")) return -1;
  return next<ssize_t (*)(int, const void *, size_t)>("write")(descriptor, bytes, count);
}

void *mmap(void *address, size_t length, int protection, int flags, int descriptor, off_t offset) {
  if (descriptor > 2 && !(flags & MAP_ANONYMOUS)) stopBefore("mmap");
  return next<void *(*)(void *, size_t, int, int, int, off_t)>("mmap")(address, length, protection,
                                                                       flags, descriptor, offset);
}
void *mmap64(void *address, size_t length, int protection, int flags, int descriptor,
             off64_t offset) {
  if (descriptor > 2 && !(flags & MAP_ANONYMOUS)) stopBefore("mmap");
  return next<void *(*)(void *, size_t, int, int, int, off64_t)>("mmap64")(
      address, length, protection, flags, descriptor, offset);
}

int fsync(int descriptor) {
  stopBefore("fsync");
  if (failsNow("fsync")) return -1;
  return next<int (*)(int)>("fsync")(descriptor);
}

int linkat(int from, const char *old, int to, const char *now, int flags) {
  stopBefore("linkat");
  if (failsNow("linkat") || nameTooLong(now)) return -1;
  if ((flags & AT_EMPTY_PATH) && listed("INTERPOSED_REFUSE", "AT_EMPTY_PATH")) {
    errno = ENOENT;
    return -1;
  }
  return next<int (*)(int, const char *, int, const char *, int)>("linkat")(from, old, to, now,
                                                                            flags);
}

int fstatat(int directory, const char *path, struct stat *status, int flags) {
  stopBefore("fstatat");
  return next<int (*)(int, const char *, struct stat *, int)>("fstatat")(directory, path, status,
                                                                         flags);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
  stopBefore("fchown");
  return next<int (*)(int, uid_t, gid_t)>("fchown")(descriptor, owner, group);
}

long fpathconf(int descriptor, int name) {
  if (name == _PC_NAME_MAX && nameLimit() >= 0) return nameLimit();
  return next<long (*)(int, int)>("fpathconf")(descriptor, name);
}

ssize_t readlinkat(int directory, const char *path, char *text, size_t size) {
  if (failsNow("readlinkat")) return -1;
  if (std::getenv("INTERPOSED_EMPTY_LINKS")) return 0;
  return next<ssize_t (*)(int, const char *, char *, size_t)>("readlinkat")(directory, path, text,
                                                                            size);
}

int rename(const char *old, const char *now) {
  return renamed("rename", AT_FDCWD, old, AT_FDCWD, now, 0);
}
int renameat(int from, const char *old, int to, const char *now) {
  return renamed("renameat", from, old, to, now, 0);
}
int renameat2(int from, const char *old, int to, const char *now, unsigned flags) {
  return renamed("renameat2", from, old, to, now, flags);
}

int open(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return opened("open", path, flags, mode);
}
int open64(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return opened("open64", path, flags, mode);
}
int openat(int directory, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openedAt("openat", directory, path, flags, mode);
}
int openat64(int directory, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openedAt("openat64", directory, path, flags, mode);
}

} // extern "C"
