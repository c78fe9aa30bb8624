// File input and output for sortlines. The few differences between Windows and POSIX systems
// that matter here are settled at the top of this file.
#include "hosts/sortlines/file_io.h"

#include "common/fresh_memory.h"
#include "hosts/editcontrol/memory_edit_control.h"
#include "hosts/sortlines/replacement.h"
#include "hosts/sortlines/shown_name.h"
#include "interface/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

#if defined(_WIN32)
#include <io.h>
namespace {
constexpr int binaryMode = _O_BINARY;
void useBinaryStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
// Windows refuses to cut short a file that is mapped, so nothing can take the bytes away.
std::optional<std::string_view> mapFile(int descriptor, std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return std::nullopt;
  // The view keeps the mapping, and the mapping the file, for as long as it is there.
  const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  CloseHandle(mapping);
  if (!view) return std::nullopt;
  return std::string_view(static_cast<const char *>(view), size);
}
void unmapFile(std::string_view bytes) { UnmapViewOfFile(bytes.data()); }
using FileStatus = struct _stat64;
int statusOf(int descriptor, FileStatus &status) { return _fstat64(descriptor, &status); }

std::uint64_t joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

FileIdentity identityIn(const BY_HANDLE_FILE_INFORMATION &information) {
  return {information.dwVolumeSerialNumber,
          joined(information.nFileIndexHigh, information.nFileIndexLow)};
}

std::optional<FileState> stateOf(int descriptor) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  BY_HANDLE_FILE_INFORMATION information;
  if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &information))
    return std::nullopt;
  FileState state{
      identityIn(information), joined(information.nFileSizeHigh, information.nFileSizeLow),
      joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime),
      0};
  // The change time moves with the metadata too; a system that does not keep it leaves it out.
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    state.changed = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
  return state;
}

// Opened with no access asked for, which every kind of file allows, and shared in every way, so
// that the look disturbs no other program.
std::optional<FileIdentity> identityAt(const std::string &path) {
  HANDLE file = CreateFileW(fs::path(path).wstring().c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return identityIn(information);
}

// Windows has no links to open files: a path that names a regular file is replaced, not written.
bool reachesAnOpenFile(const std::string &) { return false; }
} // namespace
#else
#include <climits>
#include <csignal>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <unistd.h>
namespace {
constexpr int binaryMode = 0;
using FileStatus = struct stat;
int statusOf(int descriptor, FileStatus &status) { return fstat(descriptor, &status); }
void useBinaryStreams() {}

// Reading a mapped file that another program has cut short raises SIGBUS. The run then ends with
// a message instead of a crash, and a temporary output file does not stay behind.
void onFileCutShort(int) {
  static const char message[] = "sortlines: the input file was cut short while it was read\n";
  [[maybe_unused]] const auto written = ::write(2, message, sizeof message - 1);
  removePendingTemporary();
  _exit(1);
}

std::optional<std::string_view> mapFile(int descriptor, std::size_t size) {
  void *start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
  if (start == MAP_FAILED) return std::nullopt;
  std::signal(SIGBUS, onFileCutShort);
  return std::string_view(static_cast<const char *>(start), size);
}

void unmapFile(std::string_view bytes) { munmap(const_cast<char *>(bytes.data()), bytes.size()); }

std::uint64_t nanoseconds(const timespec &time) {
  return static_cast<std::uint64_t>(time.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(time.tv_nsec);
}

std::optional<FileState> stateOf(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return std::nullopt;
  return FileState{{status.st_dev, status.st_ino},
                   static_cast<std::uint64_t>(status.st_size),
                   nanoseconds(status.st_mtim),
                   nanoseconds(status.st_ctim)};
}

std::optional<FileIdentity> identityAt(const std::string &path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N reach, through a link in /proc, a file that is
// already open (often the shell's redirection), which is then written where it is, not replaced.
bool reachesAnOpenFile(const std::string &path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    const int link = ::open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) return false;
    struct stat status;
    struct statfs system;
    const bool linked = fstat(link, &status) == 0 && S_ISLNK(status.st_mode);
    const bool inProc = linked && fstatfs(link, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
    char text[PATH_MAX];
    const ssize_t length = linked && !inProc ? readlinkat(link, "", text, sizeof text) : -1;
    ::close(link);
    if (!linked || inProc) return inProc;
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return false;
    const std::string next(text, static_cast<std::size_t>(length));
    const std::size_t slash = current.find_last_of('/');
    current =
        next[0] == '/' || slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
  }
  return false;
}
} // namespace
#endif

namespace {

// Large files are written in pieces of this size, small enough for every C runtime's write.
constexpr std::size_t pieceSize = std::size_t{1} << 26;

std::string describe(int error) {
  switch (error) {
  case ENOENT:
    return "no such file";
  case EISDIR:
    return "is a directory";
  case EACCES:
  case EPERM:
    return "permission denied";
  case ENOSPC:
    return "no space left on the device";
  case EFBIG:
    return "file too large";
  case EROFS:
    return "read-only file system";
  default:
    return std::strerror(error);
  }
}

bool failWith(std::string &error, const std::string &what, int code) {
  error = what + ": " + describe(code);
  return false;
}

// A replacement's failure in words, errno's among them.
bool failWith(std::string &error, const std::string &what, const Replacement &replacement,
              int code) {
  const char *words = describeFailure(replacement.failure);
  error = what + ": " + (words ? std::string(words) : describe(code));
  return false;
}

const char cutShortMessage[] = "the input file was cut short while it was read";

bool failChanged(std::string &error, const std::string &name, bool cutShort) {
  error = cutShort ? cutShortMessage : name + ": changed while it was read";
  return false;
}

// Reads `descriptor` to its end, or to one byte past `most`, which tells the caller that the input
// is too large without reading the rest of it (standard input and devices may have no end).
bool readAll(int descriptor, std::string &bytes, std::size_t expected, std::size_t most) {
  bytes.clear();
  const std::size_t stop = most + 1;
  // One byte more than expected, so that a file read whole meets its end without the buffer
  // growing: growing would copy the whole text into fresh memory.
  bytes.reserve(std::min(expected, most) + 1);
  // The document asks for huge pages before it is first touched, as the module's buffers do.
  adviseHugePages(bytes.data(), bytes.capacity());
  // Appended piece by piece from a buffer that stays in the cache: sizing the string first would
  // fill it with zeros, one more pass over the whole text.
  char piece[std::size_t{1} << 17];
  while (bytes.size() < stop) {
    const auto got = ::read(descriptor, piece,
                            static_cast<unsigned>(std::min(sizeof piece, stop - bytes.size())));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    const std::size_t needed = bytes.size() + static_cast<std::size_t>(got);
    // Growth stops at the bound, where doubling could ask for twice the memory the bound needs.
    if (needed > bytes.capacity()) {
      bytes.reserve(std::min(std::max(needed, 2 * bytes.capacity()), stop));
      adviseHugePages(bytes.data(), bytes.capacity());
    }
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  return true;
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t piece = std::min(pieceSize, bytes.size());
    const auto written = ::write(descriptor, bytes.data(), static_cast<unsigned>(piece));
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

constexpr std::size_t mostBytes = static_cast<std::size_t>(MemoryEditControl::maxLength);

bool failTooLarge(std::string &error, const std::string &name) {
  error =
      name + ": too large: an edit control holds at most " + std::to_string(mostBytes) + " bytes";
  return false;
}

// What cannot be an input (a directory): one line, before anything is read.
bool refuseKind(const FileStatus &status, const std::string &name, std::string &error) {
  if ((status.st_mode & S_IFMT) == S_IFDIR) return failWith(error, name, EISDIR);
  return true;
}

} // namespace

InputText::~InputText() { close(); }

void InputText::unmap() {
  if (mapped_) unmapFile(*mapped_);
  mapped_.reset();
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

void InputText::close() {
  std::string error;
  changed_ = !heldStill(error);
  cutShort_ = error == cutShortMessage;
  unmap();
  std::string().swap(read_);
}

std::optional<FileIdentity> InputText::identity() const {
  if (opened_) return opened_->identity;
  return std::nullopt;
}

bool InputText::heldStill(std::string &error) const {
  if (changed_) return failChanged(error, name_, cutShort_);
  if (!mapped_) return true;
  const std::optional<FileState> now = stateOf(descriptor_);
  if (now == opened_) return true;
  // A file cut short says so in the words of the fault that reading past its end raises.
  return failChanged(error, name_, !now || now->size < opened_->size);
}

bool InputText::holdInMemory(std::string &error) {
  if (!mapped_) return true;
  read_.assign(mapped_->data(), mapped_->size());
  // The copy is the file as it was opened only if the file did not move while it was made.
  const bool still = heldStill(error);
  unmap();
  if (!still) std::string().swap(read_);
  changed_ = !still;
  cutShort_ = error == cutShortMessage;
  return still;
}

bool InputText::openStream(int descriptor, std::size_t expected, const std::string &name,
                           std::string &error) {
  if (!readAll(descriptor, read_, expected, mostBytes)) return failWith(error, name, errno);
  if (read_.size() <= mostBytes) return true;
  std::string().swap(read_);
  return failTooLarge(error, name);
}

bool InputText::open(const std::string &path, bool replacing, std::string &error) {
  useBinaryStreams();
  if (path == "-") {
    opened_ = stateOf(0);
    return openStream(0, 0, "standard input", error);
  }
  name_ = shownName(path);
  // -i finds the file once and replaces what it read, a regular file only, refused by its kind
  // before anything is opened for reading.
  if (replacing) {
    Failure failure = Failure::none;
    const int descriptor = openToReplace(path, failure);
    if (failure == Failure::notRegular) {
      error = "cannot sort in place: " + name_ + " is not a regular file";
      return false;
    }
    if (descriptor < 0) {
      const char *words = describeFailure(failure);
      error = name_ + ": " + (words ? std::string(words) : describe(errno));
      return false;
    }
    return openDescriptor(descriptor, error);
  }
  // A socket cannot be opened at all, so its kind is asked by name first.
  std::error_code code;
  if (fs::is_socket(path, code)) {
    error = name_ + ": is a socket";
    return false;
  }
  const int descriptor = ::open(path.c_str(), O_RDONLY | binaryMode);
  if (descriptor < 0) return failWith(error, name_, errno);
  return openDescriptor(descriptor, error);
}

bool InputText::openDescriptor(int descriptor, std::string &error) {
  FileStatus status;
  bool opened = statusOf(descriptor, status) == 0 || failWith(error, name_, errno);
  opened = opened && refuseKind(status, name_, error);
  const bool regular = opened && (status.st_mode & S_IFMT) == S_IFREG;
  const auto size = regular ? static_cast<std::uint64_t>(status.st_size) : 0;
  // Refused by its size, before a byte of it is mapped or read.
  if (size > mostBytes) opened = failTooLarge(error, name_);
  if (opened) opened_ = stateOf(descriptor);
  // An empty file has nothing to map.
  if (opened && size != 0) mapped_ = mapFile(descriptor, static_cast<std::size_t>(size));
  // A mapped file is kept open, so that whether it held still can be asked of the very file read.
  if (mapped_) {
    descriptor_ = descriptor;
    return true;
  }
  if (opened) opened = openStream(descriptor, static_cast<std::size_t>(size), name_, error);
  ::close(descriptor);
  return opened;
}

Output::~Output() {
  if (opened_ && !committed_) dropReplacement(replacement_);
}

bool Output::overwrites(const InputText &input) const {
  const std::optional<FileIdentity> read = input.identity();
  if (!read) return false;
  if (!path_) {
    const std::optional<FileState> written = stateOf(1);
    return written && written->identity == *read;
  }
  return identityAt(*path_) == read && reachesAnOpenFile(*path_);
}

bool Output::open(std::string &error) {
  if (input_ && !input_->heldStill(error)) return false;
  opened_ = true;
  if (!path_) {
    useBinaryStreams();
    return true;
  }
  if (startReplacement(*path_, replacement_)) return true;
  const int code = errno;
  dropReplacement(replacement_);
  return failWith(error, shownName(*path_) + ": cannot write", replacement_, code);
}

bool Output::write(std::string_view bytes, std::string &error) {
  if (!opened_ && !open(error)) return false;
  if (!path_) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
    return failWith(error, "standard output", errno);
  }
  if (writeAll(replacement_.descriptor, bytes)) return true;
  // The bytes written come from the mapped input, or from the module's memory: a fault reading
  // them means the input lost them.
  if (errno == EFAULT) {
    error = cutShortMessage;
    return false;
  }
  return failWith(error, shownName(*path_) + ": cannot write", errno);
}

bool Output::commit(std::string &error) {
  if (!opened_ && !open(error)) return false;
  if (input_ && !input_->heldStill(error)) return false;
  if (!path_) {
    if (std::fflush(stdout) == 0) return true;
    return failWith(error, "standard output", errno);
  }
  if (!finishReplacement(replacement_))
    return failWith(error, shownName(*path_) + ": cannot write", replacement_, errno);
  committed_ = true;
  return true;
}

bool writeWhole(Output &output, std::string_view bytes, std::string &error) {
  return output.write(bytes, error) && output.commit(error);
}

std::optional<std::string> programDirectory() {
  char path[4096] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return std::nullopt;
  return fs::path(path).parent_path().string();
}
