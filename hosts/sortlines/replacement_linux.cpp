// Replacing a file on Linux. The path is looked up once (file_place_linux.h); from then on every
// call goes through the held folder and the temporary's descriptor, the temporary is the caller's
// alone while it is written (no name at all where O_TMPFILE works, 0600 when it replaces a file),
// and a signal that ends the run removes it.
//
// The states of a Replacement, and the call that moves it on:
//
//   idle --startReplacement()--> direct   not a regular file (a device, a FIFO, /dev/stdout):
//                                         the path itself is written
//        --startReplacement()--> unnamed  an O_TMPFILE file in the held folder, no name yet
//        --startReplacement()--> named    an O_EXCL temporary beside the target, where the folder
//                                         takes no O_TMPFILE or the kernel will not link one
//   unnamed --finishReplacement(): linkat(AT_EMPTY_PATH)--> named
//   named   --finishReplacement(): renameat/renameat2--> done
//   direct  --finishReplacement(): close--> done
//   any     --dropReplacement()--> done   the temporary and a placeholder this run made removed
//
// A call made in a state it does not belong to fails with EINVAL rather than write anything.
#include "hosts/sortlines/replacement.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <random>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

using State = Replacement::State;

// What a signal must remove, in static storage for the handler. It is set and cleared only while
// the signals are held, so the handler sees a whole record or none.
int pendingDirectory = -1;
char pendingName[NAME_MAX + 1];
// A dangling link's target this run made: removed only while it is still the file made.
char pendingPlaceholder[NAME_MAX + 1];
dev_t placeholderDevice;
ino_t placeholderInode;

// The signals that end a run with a temporary removed first, the set GNU sort handles.
constexpr int cleanedUpSignals[] = {SIGHUP,  SIGINT,    SIGPIPE, SIGQUIT, SIGTERM,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// Only async-signal-safe calls here: unlinkat, fstatat, sigaction, raise.
void onEndingSignal(int number) {
  const int error = errno;
  removePendingTemporary();
  // The default action, once the handler returns and unblocks the signal: the run ends as the
  // signal ends it, status 128+N in a shell.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  raise(number);
  errno = error;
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

void copyName(char (&to)[NAME_MAX + 1], const std::string &name) {
  const std::size_t length = std::min(name.size(), sizeof to - 1);
  std::memcpy(to, name.data(), length);
  to[length] = '\0';
}

bool failWith(Replacement &replacement, Failure failure, int error = 0) {
  replacement.failure = failure;
  if (error != 0) errno = error;
  return false;
}

bool failFromErrno(Replacement &replacement) { return failWith(replacement, Failure::system); }

// The place -i found and read, kept for the replacement of the same path.
FilePlace heldForReplacing;
std::string heldPath;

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
    char text[PATH_MAX];
    const ssize_t length = linked ? readlinkat(link, "", text, sizeof text) : -1;
    close(link);
    if (!linked || inProc) return inProc;
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return false;
    const std::string next(text, static_cast<std::size_t>(length));
    const std::size_t slash = current.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : current.substr(0, slash + 1);
    current = next[0] == '/' ? next : parent + "/" + next;
  }
  return false;
}

bool openDirect(const std::string &path, Replacement &replacement) {
  replacement.state = State::direct;
  replacement.descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  return replacement.descriptor >= 0 || failFromErrno(replacement);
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
  const std::size_t room = longestName(replacement.place.directory) - 1 - std::strlen(suffix);
  std::string name = ".";
  name.append(replacement.place.name, 0, room);
  name += suffix;
  return name;
}

// A new file is made as any program makes one, so that the kernel gives it the umask or the
// folder's default access list; a file that replaces another is its maker's alone until it has
// that file's owner and mode.
mode_t creationMode(const Replacement &replacement) {
  return replacement.original >= 0 ? 0600 : 0666;
}

// Gives the temporary a name, made and recorded with the signals held: a new file when `create`,
// else a name for the O_TMPFILE file already written.
bool nameTemporary(Replacement &replacement, bool create) {
  const int directory = replacement.place.directory;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryName(replacement);
    SignalsHeld held;
    copyName(pendingName, name);
    pendingDirectory = directory;
    const bool made =
        create ? (replacement.descriptor =
                      openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             creationMode(replacement))) >= 0
               : linkat(replacement.descriptor, "", directory, name.c_str(), AT_EMPTY_PATH) == 0;
    if (made) {
      replacement.temporary = name;
      replacement.state = State::named;
      return true;
    }
    const int error = errno;
    pendingName[0] = '\0';
    if (error != EEXIST) return failWith(replacement, Failure::system, error);
  }
  return failWith(replacement, Failure::system, EEXIST);
}

// Whether the kernel links an O_TMPFILE file into a folder without /proc: older kernels allow
// AT_EMPTY_PATH only with CAP_DAC_READ_SEARCH and answer ENOENT. Asked with the name ".", which
// always exists, so the question makes no name whatever the answer.
bool kernelLinksByDescriptor(int temporary, int directory) {
  return linkat(temporary, "", directory, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST;
}

bool createTemporary(Replacement &replacement) {
  cleanUpOnSignals();
  const int directory = replacement.place.directory;
  replacement.descriptor =
      openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode(replacement));
  if (replacement.descriptor >= 0 && kernelLinksByDescriptor(replacement.descriptor, directory)) {
    replacement.state = State::unnamed;
    return true;
  }
  // Only a file system without O_TMPFILE, or a kernel that will not link one here, gets a named
  // temporary instead.
  if (replacement.descriptor < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return failFromErrno(replacement);
  if (replacement.descriptor >= 0) close(replacement.descriptor);
  replacement.descriptor = -1;
  return nameTemporary(replacement, true);
}

// The file a dangling link names, made through the link so that the kernel decides whether the
// link may be followed (fs.protected_symlinks). It must then be at the place the walk found.
bool makePlaceholder(const std::string &path, Replacement &replacement) {
  // Without O_EXCL, which follows no link at all; without O_TRUNC, should a file have come there.
  const int followed =
      open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (followed < 0) return failFromErrno(replacement);
  // Held open until the replacement ends, so that its inode is not given to another file that the
  // clean-up would then take for it.
  replacement.placeholder = followed;
  struct stat status;
  if (fstat(followed, &status) != 0) return failFromErrno(replacement);
  SignalsHeld held;
  replacement.place.status = status;
  replacement.madePlaceholder = true;
  copyName(pendingPlaceholder, replacement.place.name);
  placeholderDevice = status.st_dev;
  placeholderInode = status.st_ino;
  pendingDirectory = replacement.place.directory;
  // The placeholder must be where the walk ended, an empty file nobody had before.
  if (stillHolds(replacement.place.directory, replacement.place.name, status) != Failure::none ||
      status.st_size != 0 || !S_ISREG(status.st_mode))
    return failWith(replacement, Failure::changedMeanwhile);
  return true;
}

// The file replaced, for its metadata: open for reading where it may be (access lists and
// attributes are read through such a descriptor), else as a path, which still gives its owner and
// mode.
bool openOriginal(Replacement &replacement) {
  const FilePlace &place = replacement.place;
  replacement.original = openat(place.directory, place.name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (replacement.original < 0)
    replacement.original =
        openat(place.directory, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat status;
  if (replacement.original < 0 || fstat(replacement.original, &status) != 0)
    return failFromErrno(replacement);
  if (status.st_dev == place.status.st_dev && status.st_ino == place.status.st_ino) return true;
  return failWith(replacement, Failure::changedMeanwhile);
}

// Exactly the original's access list, or the one its mode gives when it has none: what the
// folder's default list gave the temporary goes. A file system without access lists has nothing
// to copy.
bool copyAccessList(int original, int temporary) {
  const acl_t list = acl_get_fd(original);
  if (!list) return errno == EOPNOTSUPP || errno == EBADF;
  const int set = acl_set_fd(temporary, list);
  const int error = errno;
  acl_free(list);
  errno = error;
  return set == 0 || errno == EOPNOTSUPP;
}

// The owner and group first, since a change of owner clears the set-id bits; where they cannot be
// kept (a user who is not root), the set-id bits are not given to a file of another owner. The
// mode comes last, as the access list sets the group bits from its mask.
bool copyOwnerAndMode(const struct stat &from, int original, int temporary) {
  // Where neither can be kept, the temporary keeps its maker's, which fstat shows below.
  if (fchown(temporary, from.st_uid, from.st_gid) != 0)
    fchown(temporary, static_cast<uid_t>(-1), from.st_gid);
  struct stat to;
  if (fstat(temporary, &to) != 0 || !copyAccessList(original, temporary)) return false;
  mode_t mode = from.st_mode & 07777;
  if (to.st_uid != from.st_uid) mode &= ~S_ISUID;
  if (to.st_gid != from.st_gid) mode &= ~S_ISGID;
  return fchmod(temporary, mode) == 0;
}

// The extended attributes but the access lists, which libattr leaves to libacl; one the file
// system refuses is skipped, as `cp -a` does.
void copyAttributes(int original, int temporary) {
  [[maybe_unused]] const int copied =
      attr_copy_fd(nullptr, original, nullptr, temporary, nullptr, nullptr);
}

// A new file keeps what the kernel gave it when it was made.
bool giveMetadata(Replacement &replacement) {
  if (replacement.original < 0) return true;
  struct stat from;
  if (fstat(replacement.original, &from) != 0 ||
      !copyOwnerAndMode(from, replacement.original, replacement.descriptor))
    return failFromErrno(replacement);
  copyAttributes(replacement.original, replacement.descriptor);
  return true;
}

void closeAll(Replacement &replacement) {
  for (int *descriptor :
       {&replacement.descriptor, &replacement.original, &replacement.placeholder}) {
    if (*descriptor >= 0) close(*descriptor);
    *descriptor = -1;
  }
  closePlace(replacement.place);
}

// Puts the named temporary at the target's name, if that name still holds what was found there:
// the file read, unchanged, or nothing for a new file.
bool putInPlace(Replacement &replacement) {
  const FilePlace &place = replacement.place;
  const bool replacing = replacement.original >= 0 || replacement.madePlaceholder;
  if (replacing) {
    const Failure still = stillHolds(place.directory, place.name, place.status);
    if (still != Failure::none) return failWith(replacement, still);
  }
  // The signals are not held here: a handler that runs once the rename is done finds no
  // temporary by its name, and a placeholder no longer at the name.
  int renamed = -1;
  if (!replacing) {
    renamed = renameat2(place.directory, replacement.temporary.c_str(), place.directory,
                        place.name.c_str(), RENAME_NOREPLACE);
    const int error = errno;
    if (renamed != 0 && error == EEXIST) return failWith(replacement, Failure::changedMeanwhile);
    if (renamed != 0 && error != EINVAL && error != ENOSYS) return failFromErrno(replacement);
    // A file system without RENAME_NOREPLACE: a name that appeared since is looked for first.
    struct stat there;
    if (renamed != 0 &&
        fstatat(place.directory, place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
      return failWith(replacement, Failure::changedMeanwhile);
  }
  if (renamed != 0 && renameat(place.directory, replacement.temporary.c_str(), place.directory,
                               place.name.c_str()) != 0)
    return failFromErrno(replacement);
  SignalsHeld held;
  pendingName[0] = '\0';
  pendingPlaceholder[0] = '\0';
  replacement.temporary.clear();
  replacement.madePlaceholder = false;
  return true;
}

// The rename is on disk too. A folder that cannot be read, or a file system that cannot flush a
// folder, has nothing to flush.
void flushFolder(int directory) {
  const int folder = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}

bool wrongState(Replacement &replacement) { return failWith(replacement, Failure::system, EINVAL); }

} // namespace

void removePendingTemporary() {
  if (pendingName[0] != '\0') unlinkat(pendingDirectory, pendingName, 0);
  struct stat status;
  if (pendingPlaceholder[0] != '\0' &&
      fstatat(pendingDirectory, pendingPlaceholder, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      status.st_dev == placeholderDevice && status.st_ino == placeholderInode)
    unlinkat(pendingDirectory, pendingPlaceholder, 0);
}

int openToReplace(const std::string &path, Failure &failure) {
  closePlace(heldForReplacing);
  heldPath.clear();
  failure = findFileToReplace(path, heldForReplacing);
  if (failure != Failure::none) return -1;
  // The caller reads through its own descriptor and closes it when done; the place keeps one for
  // the metadata.
  const int reading = fcntl(heldForReplacing.file, F_DUPFD_CLOEXEC, 0);
  if (reading < 0) {
    failure = Failure::system;
    closePlace(heldForReplacing);
    return -1;
  }
  heldPath = path;
  return reading;
}

bool startReplacement(const std::string &path, Replacement &replacement) {
  if (replacement.state != State::idle) return wrongState(replacement);
  if (heldPath == path && heldForReplacing.directory >= 0) {
    replacement.place = heldForReplacing;
    heldForReplacing = FilePlace{};
    heldPath.clear();
    replacement.original = replacement.place.file;
    replacement.place.file = -1;
    return createTemporary(replacement);
  }
  if (leadsToAnOpenFile(path)) return openDirect(path, replacement);
  const Failure found = findPlaceToWrite(path, replacement.place);
  if (found == Failure::notRegular) return openDirect(path, replacement);
  if (found != Failure::none) return failWith(replacement, found);
  if (replacement.place.danglingLink) {
    if (!makePlaceholder(path, replacement)) return false;
  } else if (S_ISREG(replacement.place.status.st_mode) && !openOriginal(replacement)) {
    return false;
  }
  return createTemporary(replacement);
}

bool finishReplacement(Replacement &replacement) {
  if (replacement.state == State::direct) {
    const int closed = close(replacement.descriptor);
    replacement.descriptor = -1;
    replacement.state = State::done;
    return closed == 0 || failFromErrno(replacement);
  }
  if (replacement.state != State::unnamed && replacement.state != State::named)
    return wrongState(replacement);
  if (!giveMetadata(replacement)) return false;
  if (fsync(replacement.descriptor) != 0) return failFromErrno(replacement);
  if (replacement.state == State::unnamed && !nameTemporary(replacement, false)) return false;
  // The descriptor stays open until the check below, so that the file's number cannot be given to
  // another file meanwhile.
  struct stat written;
  if (fstat(replacement.descriptor, &written) != 0) return failFromErrno(replacement);
  if (!putInPlace(replacement)) return false;
  replacement.state = State::done;
  // Whoever can write the folder can swap the temporary's name for another file or a link before
  // the rename; what was put in place must be what was written, or the run says so.
  const Failure placed = stillHolds(replacement.place.directory, replacement.place.name, written);
  if (placed == Failure::changedMeanwhile || placed == Failure::system) {
    closeAll(replacement);
    return failWith(replacement, Failure::changedMeanwhile);
  }
  flushFolder(replacement.place.directory);
  const int closed = close(replacement.descriptor);
  const int error = errno;
  replacement.descriptor = -1;
  closeAll(replacement);
  return closed == 0 || failWith(replacement, Failure::system, error);
}

void dropReplacement(Replacement &replacement) {
  const int error = errno;
  {
    SignalsHeld held;
    removePendingTemporary();
    pendingName[0] = '\0';
    pendingPlaceholder[0] = '\0';
  }
  replacement.temporary.clear();
  replacement.madePlaceholder = false;
  closeAll(replacement);
  replacement.state = State::done;
  errno = error;
}

