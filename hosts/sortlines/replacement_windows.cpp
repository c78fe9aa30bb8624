// Replacing a file on Windows. ReplaceFileW puts the new file in place with the old one's access
// list, attributes and alternate streams; until then the temporary file grants access to its
// maker alone, never more than the original does.
#include "hosts/sortlines/replacement.h"

#include "interface/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <random>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// NUL, CON and the other device names are no files, and the library's file status does not see
// them; a temporary file "beside" NUL cannot be flushed or renamed over it. The device answers
// what it is once opened, with no access asked for: only its type is read.
bool namesADevice(const std::wstring &path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(file) == FILE_TYPE_CHAR;
  CloseHandle(file);
  return device;
}

int errnoOf(DWORD error) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
    return EACCES;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_WRITE_PROTECT:
    return EROFS;
  default:
    return EIO;
  }
}

bool failWithLastError() {
  errno = errnoOf(GetLastError());
  return false;
}

std::wstring temporaryBeside(const fs::path &target) {
  static std::mt19937_64 random{std::random_device{}()};
  wchar_t suffix[32];
  std::swprintf(suffix, sizeof suffix / sizeof *suffix, L".sortlines.%016llx",
                static_cast<unsigned long long>(random()));
  return (target.parent_path() / (L"." + target.filename().wstring() + suffix)).wstring();
}

// A security descriptor whose list grants the running user alone, and inherits nothing from the
// directory: the temporary of a file that exists is nobody else's until ReplaceFileW gives it the
// original's list.
struct OwnerOnly {
  SECURITY_DESCRIPTOR descriptor;
  SECURITY_ATTRIBUTES attributes;
  alignas(DWORD) unsigned char list[512];
  alignas(DWORD) unsigned char user[512];
};

bool grantOwnerOnly(OwnerOnly &owner) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenUser, owner.user, sizeof owner.user, &size);
  CloseHandle(token);
  if (!known) return false;
  const PSID user = reinterpret_cast<TOKEN_USER *>(owner.user)->User.Sid;
  const auto list = reinterpret_cast<PACL>(owner.list);
  if (!InitializeAcl(list, sizeof owner.list, ACL_REVISION) ||
      !AddAccessAllowedAce(list, ACL_REVISION, GENERIC_ALL, user) ||
      !InitializeSecurityDescriptor(&owner.descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&owner.descriptor, TRUE, list, FALSE) ||
      !SetSecurityDescriptorControl(&owner.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return false;
  owner.attributes = {sizeof owner.attributes, &owner.descriptor, FALSE};
  return true;
}

// A new file for a target that does not exist gets the directory's inherited list, as any new
// file there does.
bool createTemporary(Replacement &replacement) {
  OwnerOnly owner;
  SECURITY_ATTRIBUTES *security = nullptr;
  if (replacement.existed) {
    if (!grantOwnerOnly(owner)) return failWithLastError();
    security = &owner.attributes;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    replacement.wideTemporary = temporaryBeside(replacement.widePath);
    HANDLE file = CreateFileW(replacement.wideTemporary.c_str(), GENERIC_WRITE, 0, security,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      replacement.descriptor =
          _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
      if (replacement.descriptor >= 0) return true;
      CloseHandle(file);
      DeleteFileW(replacement.wideTemporary.c_str());
      replacement.wideTemporary.clear();
      errno = EMFILE;
      return false;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      replacement.wideTemporary.clear();
      return failWithLastError();
    }
  }
  replacement.wideTemporary.clear();
  errno = EEXIST;
  return false;
}

// The path as Windows spells it, whole: ReplaceFileW takes no other, where CreateFileW takes a
// relative path or forward slashes.
std::wstring fullPath(const std::wstring &path) {
  wchar_t full[32768];
  const DWORD length = GetFullPathNameW(path.c_str(), sizeof full / sizeof *full, full, nullptr);
  if (length == 0 || length >= sizeof full / sizeof *full) return path;
  return std::wstring(full, length);
}

} // namespace

void removePendingTemporary() {}

// Windows looks the path up again when it replaces it: a handle held on the file would keep
// ReplaceFileW from putting another file in its place.
int openToReplace(const std::string &path, Failure &failure) {
  // A folder cannot be opened as a file at all, and a device (NUL, CON) must not be: both are
  // refused by their kind first.
  const std::wstring wide = fullPath(fs::path(path).wstring());
  std::error_code code;
  const fs::file_status kind = fs::status(wide, code);
  if (namesADevice(wide) || (fs::exists(kind) && !fs::is_regular_file(kind))) {
    failure = Failure::notRegular;
    return -1;
  }
  failure = Failure::system;
  const int descriptor = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) return -1;
  // What was opened is asked again: a disk file, not a device or a pipe that the C runtime could
  // show as a regular file.
  struct _stat64 status;
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (_fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG &&
      file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK) {
    failure = Failure::none;
    return descriptor;
  }
  failure = Failure::notRegular;
  _close(descriptor);
  return -1;
}

const char *describeFailure(Failure failure) {
  switch (failure) {
  case Failure::changedMeanwhile:
    return "changed by another program meanwhile";
  case Failure::changedWhileRead:
    return "changed while it was read";
  case Failure::notRegular:
    return "not a regular file";
  default:
    return nullptr;
  }
}

bool startReplacement(const std::string &path, Replacement &replacement) {
  replacement.widePath = fullPath(fs::path(path).wstring());
  std::error_code code;
  const fs::file_status status = fs::status(replacement.widePath, code);
  if (fs::is_directory(status)) {
    errno = EISDIR;
    return false;
  }
  if (namesADevice(replacement.widePath) || (fs::exists(status) && !fs::is_regular_file(status))) {
    replacement.direct = true;
    replacement.descriptor = _wopen(replacement.widePath.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
    return replacement.descriptor >= 0;
  }
  replacement.existed = fs::exists(status);
  return createTemporary(replacement);
}

bool finishReplacement(Replacement &replacement) {
  const bool flushed = replacement.direct || _commit(replacement.descriptor) == 0;
  const int flushError = errno;
  const bool closed = _close(replacement.descriptor) == 0;
  replacement.descriptor = -1;
  if (!flushed) errno = flushError;
  if (!flushed || !closed || replacement.direct) return flushed && closed;
  const wchar_t *target = replacement.widePath.c_str();
  const wchar_t *temporary = replacement.wideTemporary.c_str();
  const bool replaced = replacement.existed
                            ? ReplaceFileW(target, temporary, nullptr,
                                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                            : MoveFileExW(temporary, target, MOVEFILE_WRITE_THROUGH);
  if (!replaced) return failWithLastError();
  replacement.wideTemporary.clear();
  return true;
}

void dropReplacement(Replacement &replacement) {
  const int error = errno;
  if (replacement.descriptor >= 0) _close(replacement.descriptor);
  replacement.descriptor = -1;
  if (!replacement.wideTemporary.empty()) DeleteFileW(replacement.wideTemporary.c_str());
  replacement.wideTemporary.clear();
  errno = error;
}
