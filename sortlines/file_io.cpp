// File input and output for sortlines. The few differences between the C runtimes of Windows and
// of POSIX systems that matter here are settled at the top of this file.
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

#if defined(_WIN32)
#include <io.h>
namespace {
constexpr int binaryMode = _O_BINARY;
int syncToDisk(int descriptor) { return _commit(descriptor); }
void useBinaryStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
} // namespace
#else
#include <unistd.h>
namespace {
constexpr int binaryMode = 0;
int syncToDisk(int descriptor) { return fsync(descriptor); }
void useBinaryStreams() {}
} // namespace
#endif

namespace fs = std::filesystem;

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

bool replaceRegularFile(const fs::path &target, std::string_view bytes, std::string &error) {
  const std::string described = target.string();
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    temporary = temporaryNameBeside(target);
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | binaryMode, 0666);
    if (descriptor < 0 && errno != EEXIST)
      return failWith(error, described + ": cannot write", errno);
  }
  if (descriptor < 0) return failWith(error, described + ": cannot write", EEXIST);

  const bool written = writeAll(descriptor, bytes) && syncToDisk(descriptor) == 0;
  const int writeError = errno;
  const bool closed = ::close(descriptor) == 0;
  std::error_code code;
  if (written && closed && fs::exists(target, code))
    fs::permissions(temporary, fs::status(target, code).permissions(), code);
  if (written && closed && !code) fs::rename(temporary, target, code);
  if (written && closed && !code) return true;

  const int reason = !written ? writeError : !closed ? errno : code.value();
  fs::remove(temporary, code);
  return failWith(error, described + ": cannot write", reason);
}

bool writeDirectly(const std::string &path, std::string_view bytes, std::string &error) {
  std::FILE *stream = std::fopen(path.c_str(), "wb");
  if (!stream) return failWith(error, path + ": cannot write", errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  const int writeError = errno;
  const bool closed = std::fclose(stream) == 0;
  if (written && closed) return true;
  return failWith(error, path + ": cannot write", written ? errno : writeError);
}

} // namespace

bool readInput(const std::string &path, std::string &bytes, std::string &error) {
  useBinaryStreams();
  if (path == "-") {
    if (readStream(stdin, bytes, 0)) return true;
    return failWith(error, "standard input", errno);
  }
  std::error_code code;
  if (fs::is_directory(path, code)) return failWith(error, path, EISDIR);
  std::FILE *stream = std::fopen(path.c_str(), "rb");
  if (!stream) return failWith(error, path, errno);
  const std::uintmax_t size = fs::file_size(path, code);
  const bool read = readStream(stream, bytes, code ? 0 : static_cast<std::size_t>(size));
  const int readError = errno;
  std::fclose(stream);
  if (read) return true;
  return failWith(error, path, readError);
}

bool writeOutput(const std::string &path, std::string_view bytes, std::string &error) {
  std::error_code code;
  // Through a link to the file it names, so the link stays a link.
  const fs::path target = fs::weakly_canonical(path, code);
  const fs::file_status status = fs::status(target, code);
  if (fs::is_directory(status)) return failWith(error, path, EISDIR);
  if (fs::exists(status) && !fs::is_regular_file(status)) return writeDirectly(path, bytes, error);
  return replaceRegularFile(code ? fs::path(path) : target, bytes, error);
}

bool writeStandardOutput(std::string_view bytes, std::string &error) {
  useBinaryStreams();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  const int writeError = errno;
  if (written && std::fflush(stdout) == 0) return true;
  return failWith(error, "standard output", written ? errno : writeError);
}

std::string programDirectory() {
  char path[4096] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return ".";
  return fs::path(path).parent_path().string();
}
