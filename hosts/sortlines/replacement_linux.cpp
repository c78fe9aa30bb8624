// Replacing a file on Linux. The temporary file is the caller's alone from the start (0600, no
// name at all where O_TMPFILE works), every change of its metadata goes through its descriptor,
// and a signal that ends the run removes it: root replacing a file in a directory that another
// user can write gives that user nothing to read, swap or aim at another file.
#include "hosts/sortlines/replacement.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <random>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The temporary file that a signal must remove, in static storage for the handler. It is set and
// cleared only while the signals are held, so the handler sees a whole name or none.
int pendingDirectory = -1;
char pendingName[NAME_MAX + 1];

constexpr int cleanedUpSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void onEndingSignal(int number) {
  removePendingTemporary();
  // The default action, once the handler returns and unblocks the signal: the run ends as the
  // signal ends it, status 128+N in a shell.
  signal(number, SIG_DFL);
  raise(number);
}

void cleanUpOnSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int number : cleanedUpSignals) {
    struct sigaction action = {}, previous = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    sigaction(number, nullptr, &previous);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previous.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
  }
}

// Holds the ending signals while a name is made or given up together with its record.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int number : cleanedUpSignals) sigaddset(&held, number);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
  sigset_t previous_;
};

void notePending(int directory, const std::string &name) {
  const std::size_t length = std::min(name.size(), sizeof pendingName - 1);
  std::memcpy(pendingName, name.data(), length);
  pendingName[length] = '\0';
  pendingDirectory = directory;
}

void clearPending() { pendingName[0] = '\0'; }

std::string parentOf(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameIn(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string descriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

bool isLink(const std::string &path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N lead through a link of /proc to a file that is
// already open, often the shell's redirection: that file is written, not renamed over.
bool leadsToAnOpenFile(const std::string &path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    const int link = open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return false;
    struct stat status;
    struct statfs system;
    const bool linked = fstat(link, &status) == 0 && S_ISLNK(status.st_mode);
    const bool inProc = linked && fstatfs(link, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
    close(link);
    if (!linked || inProc) return inProc;
    char text[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), text, sizeof text);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return false;
    const std::string next(text, static_cast<std::size_t>(length));
    current = next[0] == '/' ? next : parentOf(current) + "/" + next;
  }
  return false;
}

bool openDirect(const std::string &path, Replacement &replacement) {
  replacement.direct = true;
  replacement.descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  return replacement.descriptor >= 0;
}

// The longest name the target's file system allows, within the signal handler's record.
std::size_t longestName(int directory) {
  const long allowed = fpathconf(directory, _PC_NAME_MAX);
  if (allowed <= 0) return NAME_MAX;
  return std::min<std::size_t>(static_cast<std::size_t>(allowed), NAME_MAX);
}

// ".NAME.sortlines.RANDOM", with NAME cut short where the whole would be too long: the random
// part is what keeps the name unique, so it is never cut.
std::string temporaryName(const Replacement &replacement) {
  static std::mt19937_64 random{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".sortlines.%016llx",
                static_cast<unsigned long long>(random()));
  const std::size_t room = longestName(replacement.directory) - 1 - std::strlen(suffix);
  std::string name = ".";
  name.append(replacement.name, 0, room);
  name += suffix;
  return name;
}

// Gives the temporary a name, made and recorded with the signals held.
bool nameTemporary(Replacement &replacement, bool create) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryName(replacement);
    SignalsHeld held;
    notePending(replacement.directory, name);
    const bool made = create ? (replacement.descriptor =
                                    openat(replacement.directory, name.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) >= 0
                             : linkat(AT_FDCWD, descriptorPath(replacement.descriptor).c_str(),
                                      replacement.directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (made) {
      replacement.temporary = name;
      return true;
    }
    const int error = errno;
    clearPending();
    errno = error;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool createTemporary(Replacement &replacement) {
  cleanUpOnSignals();
  if (!std::getenv(testNamedTemporaryVariable)) {
    replacement.descriptor =
        openat(replacement.directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (replacement.descriptor >= 0) return true;
    // Only a file system (or kernel) without O_TMPFILE gets a named temporary instead.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  return nameTemporary(replacement, true);
}

bool openDirectory(const std::string &path, Replacement &replacement) {
  replacement.directory = open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  replacement.name = nameIn(path);
  if (replacement.directory < 0) return false;
  if (!replacement.name.empty() && replacement.name != "." && replacement.name != "..") return true;
  errno = EISDIR;
  return false;
}

// The file a dangling link names, made through the link so that the kernel decides whether the
// link may be followed.
bool makeLinkTarget(const std::string &path, Replacement &replacement) {
  const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
  if (made < 0) return false;
  close(made);
  replacement.madeTarget = true;
  return true;
}

// The directory and name of the regular file open at `found`, as the kernel reached it.
bool locateTarget(int found, const std::string &path, Replacement &replacement) {
  char real[PATH_MAX];
  const ssize_t length = readlink(descriptorPath(found).c_str(), real, sizeof real);
  const bool known = length > 0 && static_cast<std::size_t>(length) < sizeof real;
  if (!openDirectory(known ? std::string(real, static_cast<std::size_t>(length)) : path,
                     replacement))
    return false;
  // The name must still be the file that was opened, or the rename would put the result where
  // another file now is.
  struct stat opened, named;
  if (fstat(found, &opened) == 0 &&
      fstatat(replacement.directory, replacement.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
    return true;
  errno = ESTALE;
  return false;
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Every attribute the original has that the file system takes on the temporary: the access list
// (system.posix_acl_access) among them. One it refuses is skipped, as `cp -a` does.
void copyAttributes(int original, int temporary) {
  const std::string source = descriptorPath(original);
  const ssize_t listed = listxattr(source.c_str(), nullptr, 0);
  if (listed <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(listed));
  const ssize_t length = listxattr(source.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
    const char *name = &names[static_cast<std::size_t>(at)];
    const ssize_t size = getxattr(source.c_str(), name, nullptr, 0);
    if (size < 0) continue;
    std::vector<char> value(static_cast<std::size_t>(size) + 1);
    const ssize_t got = getxattr(source.c_str(), name, value.data(), value.size());
    if (got >= 0) fsetxattr(temporary, name, value.data(), static_cast<std::size_t>(got), 0);
  }
}

// The owner and group first, since a change of owner clears the set-id bits; where they cannot be
// kept (a user who is not root), the set-id bits are not given to a file of another owner.
bool copyOwnerAndMode(int original, int temporary) {
  struct stat from, to;
  if (fstat(original, &from) != 0) return false;
  // Where neither can be kept, the temporary keeps its maker's, which fstat shows below.
  if (fchown(temporary, from.st_uid, from.st_gid) != 0)
    fchown(temporary, static_cast<uid_t>(-1), from.st_gid);
  if (fstat(temporary, &to) != 0) return false;
  mode_t mode = from.st_mode & 07777;
  if (to.st_uid != from.st_uid) mode &= ~S_ISUID;
  if (to.st_gid != from.st_gid) mode &= ~S_ISGID;
  return fchmod(temporary, mode) == 0;
}

bool giveMetadata(const Replacement &replacement) {
  if (!replacement.existed) return fchmod(replacement.descriptor, newFileMode()) == 0;
  if (!copyOwnerAndMode(replacement.original, replacement.descriptor)) return false;
  copyAttributes(replacement.original, replacement.descriptor);
  return true;
}

void closeAll(Replacement &replacement) {
  for (int *descriptor : {&replacement.descriptor, &replacement.directory, &replacement.original}) {
    if (*descriptor >= 0) close(*descriptor);
    *descriptor = -1;
  }
}

bool failAfterClosing(Replacement &replacement, int error) {
  closeAll(replacement);
  errno = error;
  return false;
}

} // namespace

void removePendingTemporary() {
  if (pendingName[0] != '\0') unlinkat(pendingDirectory, pendingName, 0);
}

void stopForTest(const char *point) {
  const char *wanted = std::getenv(testStopVariable);
  if (wanted && std::strcmp(wanted, point) == 0) raise(SIGSTOP);
}

bool startReplacement(const std::string &path, Replacement &replacement) {
  if (leadsToAnOpenFile(path)) return openDirect(path, replacement);
  // Opened as the kernel follows links, so that a link it will not follow (fs.protected_symlinks,
  // permissions) is refused here as it would be by any program.
  replacement.original = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (replacement.original < 0) {
    if (errno != ENOENT) return false;
    if (!isLink(path)) return openDirectory(path, replacement) && createTemporary(replacement);
    if (!makeLinkTarget(path, replacement)) return false;
    replacement.original = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (replacement.original < 0) return false;
  }
  struct stat status;
  if (fstat(replacement.original, &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) return failAfterClosing(replacement, EISDIR);
  if (!S_ISREG(status.st_mode)) {
    closeAll(replacement);
    return openDirect(path, replacement);
  }
  replacement.existed = !replacement.madeTarget;
  return locateTarget(replacement.original, path, replacement) && createTemporary(replacement);
}

bool finishReplacement(Replacement &replacement) {
  if (replacement.direct) {
    const int closed = close(replacement.descriptor);
    replacement.descriptor = -1;
    return closed == 0;
  }
  if (!giveMetadata(replacement) || fsync(replacement.descriptor) != 0) return false;
  if (replacement.temporary.empty() && !nameTemporary(replacement, false)) return false;
  // The descriptor stays open until the check below, so that the file's number cannot be given to
  // another file meanwhile.
  struct stat written;
  if (fstat(replacement.descriptor, &written) != 0) return false;
  stopForTest("rename");
  {
    SignalsHeld held;
    if (renameat(replacement.directory, replacement.temporary.c_str(), replacement.directory,
                 replacement.name.c_str()) != 0)
      return false;
    clearPending();
  }
  replacement.temporary.clear();
  replacement.madeTarget = false;
  // Whoever can write the directory can swap the temporary's name for another file or a link
  // before the rename; what was put in place must be what was written, or the run says so.
  struct stat placed;
  if (fstatat(replacement.directory, replacement.name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0 ||
      placed.st_dev != written.st_dev || placed.st_ino != written.st_ino)
    return failAfterClosing(replacement, ESTALE);
  // The rename is on disk too. A file system that cannot flush a directory has nothing to flush.
  fsync(replacement.directory);
  const int closed = close(replacement.descriptor);
  replacement.descriptor = -1;
  const int error = errno;
  closeAll(replacement);
  errno = error;
  return closed == 0;
}

void dropReplacement(Replacement &replacement) {
  const int error = errno;
  if (!replacement.temporary.empty()) {
    SignalsHeld held;
    unlinkat(replacement.directory, replacement.temporary.c_str(), 0);
    clearPending();
    replacement.temporary.clear();
  }
  if (replacement.madeTarget) unlinkat(replacement.directory, replacement.name.c_str(), 0);
  replacement.madeTarget = false;
  closeAll(replacement);
  errno = error;
}
