// File input and output for sortlines. The few differences between Windows and POSIX systems
// that matter here are settled at the top of this file.
#include "sortlines/file_io.h"

#include "host/platform.h"
#include "sort/fresh_memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A temporary output file not yet put in place, for whatever must remove it in a hurry.
char pendingTemporary[4096];

void notePendingTemporary(const std::string &path) {
  const std::size_t length = std::min(path.size(), sizeof pendingTemporary - 1);
  std::memcpy(pendingTemporary, path.data(), length);
  pendingTemporary[length] = '\0';
}

} // namespace

#if defined(_WIN32)
#include <io.h>
namespace {
constexpr int binaryMode = _O_BINARY;
int syncToDisk(int descriptor) { return _commit(descriptor); }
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
// NUL, CON and the other device names are no files, and the library's file status does not see
// them; a temporary file "beside" NUL cannot be flushed or renamed over it. The device answers
// what it is once opened, with no access asked for: only its type is read.
bool namesADevice(const std::string &path) {
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(file) == FILE_TYPE_CHAR;
  CloseHandle(file);
  return device;
}
} // namespace
#else
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>
namespace {
constexpr int binaryMode = 0;
int syncToDisk(int descriptor) { return fsync(descriptor); }
void useBinaryStreams() {}

// Reading a mapped file that another program has cut short raises SIGBUS. The run then ends with
// a message instead of a crash, and a temporary output file does not stay behind.
void onFileCutShort(int) {
  static const char message[] = "sortlines: the input file was cut short while it was read\n";
  [[maybe_unused]] const auto written = ::write(2, message, sizeof message - 1);
  if (pendingTemporary[0] != '\0') ::unlink(pendingTemporary);
  _exit(1);
}

std::optional<std::string_view> mapFile(int descriptor, std::size_t size) {
  void *start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
  if (start == MAP_FAILED) return std::nullopt;
  std::signal(SIGBUS, onFileCutShort);
  return std::string_view(static_cast<const char *>(start), size);
}

void unmapFile(std::string_view bytes) { munmap(const_cast<char *>(bytes.data()), bytes.size()); }
// Devices such as /dev/null are files that exist and are not regular: the file status says so.
bool namesADevice(const std::string &) { return false; }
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

bool readStream(std::FILE *stream, std::string &bytes, std::size_t expected) {
  bytes.clear();
  // One byte more than expected, so that a file read whole meets its end without the buffer
  // growing: growing would copy the whole text into fresh memory.
  bytes.reserve(expected + 1);
  // The document asks for huge pages before it is first touched, as the module's buffers do.
  adviseHugePages(bytes.data(), expected + 1);
  // Appended piece by piece from a buffer that stays in the cache: sizing the string first would
  // fill it with zeros, one more pass over the whole text.
  char piece[std::size_t{1} << 17];
  for (;;) {
    const std::size_t got = std::fread(piece, 1, sizeof piece, stream);
    bytes.append(piece, got);
    if (got < sizeof piece) break;
  }
  return !std::ferror(stream);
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

std::string temporaryNameBeside(const fs::path &target) {
  static std::mt19937_64 random{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
  std::string name = ".";
  name += target.filename().string();
  name += ".sortlines";
  name += suffix;
  return (target.parent_path() / name).string();
}

// A new file beside `target`, opened for writing; -1 with errno set when none can be made.
int createTemporaryBeside(const fs::path &target, std::string &temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporaryNameBeside(target);
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | binaryMode, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  errno = EEXIST;
  return -1;
}

} // namespace

InputText::~InputText() { close(); }

void InputText::close() {
  if (mapped_) unmapFile(*mapped_);
  mapped_.reset();
  std::string().swap(read_);
}

bool InputText::open(const std::string &path, std::string &error) {
  useBinaryStreams();
  if (path == "-") {
    if (readStream(stdin, read_, 0)) return true;
    return failWith(error, "standard input", errno);
  }
  std::error_code code;
  if (fs::is_directory(path, code)) return failWith(error, path, EISDIR);
  std::FILE *stream = std::fopen(path.c_str(), "rb");
  if (!stream) return failWith(error, path, errno);
  const std::uintmax_t size = fs::file_size(path, code);
  // An empty file has nothing to map.
  if (!code && size != 0 && fs::is_regular_file(path, code))
    mapped_ = mapFile(fileno(stream), static_cast<std::size_t>(size));
  const bool read = mapped_ || readStream(stream, read_, code ? 0 : static_cast<std::size_t>(size));
  const int readError = errno;
  std::fclose(stream);
  if (read) return true;
  return failWith(error, path, readError);
}

Output::~Output() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (temporary_.empty()) return;
  std::error_code code;
  fs::remove(temporary_, code);
  pendingTemporary[0] = '\0';
}

bool Output::open(std::string &error) {
  opened_ = true;
  if (!path_) {
    useBinaryStreams();
    return true;
  }
  const std::string &path = *path_;
  std::error_code code;
  // Through a link to the file it names, so the link stays a link.
  const fs::path canonical = fs::weakly_canonical(path, code);
  const fs::path target = code ? fs::path(path) : canonical;
  const fs::file_status status = fs::status(target, code);
  if (fs::is_directory(status)) return failWith(error, path, EISDIR);
  if (namesADevice(path) || (fs::exists(status) && !fs::is_regular_file(status))) {
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | binaryMode);
    if (descriptor_ < 0) return failWith(error, path + ": cannot write", errno);
    return true;
  }
  descriptor_ = createTemporaryBeside(target, temporary_);
  if (descriptor_ < 0) {
    temporary_.clear();
    return failWith(error, path + ": cannot write", errno);
  }
  notePendingTemporary(temporary_);
  target_ = target.string();
  return true;
}

bool Output::write(std::string_view bytes, std::string &error) {
  if (!opened_ && !open(error)) return false;
  if (!path_) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
    return failWith(error, "standard output", errno);
  }
  if (writeAll(descriptor_, bytes)) return true;
  return failWith(error, *path_ + ": cannot write", errno);
}

bool Output::commit(std::string &error) {
  if (!opened_ && !open(error)) return false;
  if (!path_) {
    if (std::fflush(stdout) == 0) return true;
    return failWith(error, "standard output", errno);
  }
  const std::string described = *path_ + ": cannot write";
  const bool flushed = temporary_.empty() || syncToDisk(descriptor_) == 0;
  const int flushError = errno;
  const bool closed = ::close(descriptor_) == 0;
  descriptor_ = -1;
  if (!flushed) return failWith(error, described, flushError);
  if (!closed) return failWith(error, described, errno);
  if (temporary_.empty()) return true;
  std::error_code code;
  if (fs::exists(target_, code))
    fs::permissions(temporary_, fs::status(target_, code).permissions(), code);
  if (!code) fs::rename(temporary_, target_, code);
  if (code) return failWith(error, described, code.value());
  temporary_.clear();
  pendingTemporary[0] = '\0';
  return true;
}

bool writeWhole(Output &output, std::string_view bytes, std::string &error) {
  return output.write(bytes, error) && output.commit(error);
}

std::string programDirectory() {
  char path[4096] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return ".";
  return fs::path(path).parent_path().string();
}
