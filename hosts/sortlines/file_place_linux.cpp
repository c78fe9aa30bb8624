// Finding where a path leads on Linux by walking it one name at a time from held descriptors, so
// that what was found is what is written: nobody who can write a folder on the way can send the
// write somewhere else by renaming a link over a name after the file was opened.
#include "hosts/sortlines/file_place_linux.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel's own bound on the links one lookup follows.
constexpr int mostLinks = 40;

// The name a walk ends on when the path ends with a slash or a dot: only a folder is found there,
// and no folder is replaced.
const std::string folderOnly = "/";

// The names of `path` in order, without the empty ones and ".", which change nothing; a path that
// can only name a folder ends with folderOnly.
std::deque<std::string> namesIn(const std::string &path) {
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  if (path.empty() || path.back() == '/' || names.empty() ||
      (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) || path == ".")
    names.push_back(folderOnly);
  return names;
}

void closeOpen(int &descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// Where a walk stands: the folder reached so far, held.
struct Walk {
  int folder = -1;
  int linksFollowed = 0;
  ~Walk() { closeOpen(folder); }

  bool startAt(const std::string &path) {
    closeOpen(folder);
    folder = open(path.empty() || path[0] != '/' ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folder >= 0;
  }

  // Puts the link's text in front of what is left to walk, as the kernel does.
  bool follow(int link, const char *name, std::deque<std::string> &rest) {
    if (++linksFollowed > mostLinks) {
      errno = ELOOP;
      return false;
    }
    char text[PATH_MAX];
    const ssize_t length = readlinkat(link, name, text, sizeof text);
    if (length < 0) return false;
    if (length == 0 || static_cast<std::size_t>(length) >= sizeof text) {
      errno = length == 0 ? ENOENT : ENAMETOOLONG;
      return false;
    }
    const std::string target(text, static_cast<std::size_t>(length));
    if (target[0] == '/' && !startAt(target)) return false;
    std::deque<std::string> names = namesIn(target);
    // A link to "/" or "." leaves only the folder-only mark, which then marks the rest as well.
    if (names.back() == folderOnly && !rest.empty()) names.pop_back();
    rest.insert(rest.begin(), names.begin(), names.end());
    return true;
  }

  // Moves into the folder `name`, or follows it when it is a link.
  bool enter(const std::string &name, std::deque<std::string> &rest) {
    const int next = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return false;
    struct stat status;
    bool entered = fstat(next, &status) == 0;
    if (entered && S_ISLNK(status.st_mode)) {
      entered = follow(next, "", rest);
      close(next);
      return entered;
    }
    if (entered && !S_ISDIR(status.st_mode)) {
      errno = ENOTDIR;
      entered = false;
    }
    if (!entered) {
      close(next);
      return false;
    }
    closeOpen(folder);
    folder = next;
    return true;
  }
};

// Walks `path` to the folder that holds its last name and that name, which need not exist.
bool walkTo(const std::string &path, FilePlace &place) {
  Walk walk;
  if (!walk.startAt(path)) return false;
  std::deque<std::string> rest = namesIn(path);
  bool lastCameFromLink = false;
  while (!rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    if (name == folderOnly) {
      errno = EISDIR;
      return false;
    }
    if (!rest.empty()) {
      if (!walk.enter(name, rest)) return false;
      continue;
    }
    if (name == "..") {
      errno = EISDIR;
      return false;
    }
    struct stat status;
    if (fstatat(walk.folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
      if (!walk.follow(walk.folder, name.c_str(), rest)) return false;
      lastCameFromLink = true;
      continue;
    }
    place.directory = walk.folder;
    walk.folder = -1;
    place.name = name;
    place.danglingLink = lastCameFromLink;
    return true;
  }
  errno = EISDIR;
  return false;
}

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The kernel's own lookup of `path`, with every check it makes on the way.
int openAsTheKernelWould(const std::string &path, struct stat &status) {
  const int found = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (found < 0) return -1;
  if (fstat(found, &status) == 0) return found;
  close(found);
  return -1;
}

Failure failAndClose(FilePlace &place, Failure failure) {
  const int error = errno;
  closePlace(place);
  errno = error;
  return failure;
}

// Opens the file the walk of `path` ends on, which must be the one the kernel found.
Failure openFound(const std::string &path, const struct stat &kernel, FilePlace &place) {
  if (!walkTo(path, place)) return failAndClose(place, Failure::system);
  // Without following a link, and without waiting or taking a terminal should a device have been
  // put at the name meanwhile: it is then refused below, never read.
  place.file = openat(place.directory, place.name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (place.file < 0)
    return failAndClose(place, errno == ELOOP || errno == ENOENT ? Failure::changedMeanwhile
                                                                 : Failure::system);
  if (fstat(place.file, &place.status) != 0) return failAndClose(place, Failure::system);
  if (!sameFile(place.status, kernel)) return failAndClose(place, Failure::changedMeanwhile);
  fcntl(place.file, F_SETFL, fcntl(place.file, F_GETFL) & ~O_NONBLOCK);
  return Failure::none;
}

// Where the walk of `path` ends, which must hold what the kernel found there, or nothing.
Failure placeFound(const std::string &path, const struct stat *kernel, FilePlace &place) {
  if (!walkTo(path, place)) return failAndClose(place, Failure::system);
  struct stat named;
  const bool exists =
      fstatat(place.directory, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
  // The kernel and the walk must agree on what is there.
  if (exists != (kernel != nullptr) || (exists && !sameFile(named, *kernel)))
    return failAndClose(place, Failure::changedMeanwhile);
  if (exists) place.status = *kernel;
  if (exists) place.danglingLink = false;
  return Failure::none;
}

} // namespace

Failure findFileToReplace(const std::string &path, FilePlace &place) {
  struct stat kernel;
  // Held until the walk's file is compared with it, so that its inode is not given to another.
  const int found = openAsTheKernelWould(path, kernel);
  if (found < 0) return Failure::system;
  const Failure failure =
      S_ISREG(kernel.st_mode) ? openFound(path, kernel, place) : Failure::notRegular;
  const int error = errno;
  close(found);
  errno = error;
  return failure;
}

Failure findPlaceToWrite(const std::string &path, FilePlace &place) {
  // The kernel finds nothing at an empty name, where the walk would stop at the current folder.
  if (path.empty()) {
    errno = ENOENT;
    return Failure::system;
  }
  struct stat kernel;
  const int found = openAsTheKernelWould(path, kernel);
  if (found < 0 && errno != ENOENT) return Failure::system;
  const Failure failure = found >= 0 && !S_ISREG(kernel.st_mode)
                              ? Failure::notRegular
                              : placeFound(path, found >= 0 ? &kernel : nullptr, place);
  const int error = errno;
  if (found >= 0) close(found);
  errno = error;
  return failure;
}

Failure stillHolds(int directory, const std::string &name, const struct stat &found) {
  struct stat now;
  if (fstatat(directory, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Failure::changedMeanwhile : Failure::system;
  if (!sameFile(now, found)) return Failure::changedMeanwhile;
  const bool same =
      now.st_mode == found.st_mode && now.st_uid == found.st_uid && now.st_gid == found.st_gid &&
      now.st_size == found.st_size && now.st_mtim.tv_sec == found.st_mtim.tv_sec &&
      now.st_mtim.tv_nsec == found.st_mtim.tv_nsec && now.st_ctim.tv_sec == found.st_ctim.tv_sec &&
      now.st_ctim.tv_nsec == found.st_ctim.tv_nsec;
  return same ? Failure::none : Failure::changedWhileRead;
}

void closePlace(FilePlace &place) {
  closeOpen(place.file);
  closeOpen(place.directory);
}
