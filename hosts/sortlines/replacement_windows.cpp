// Replacing a file on Windows. ReplaceFileW puts the new file in place with the old one's access
// list, attributes and alternate streams; until then the temporary file grants access to its
// maker alone, never more than the original does.
//
// The path is resolved to a full path once, and that string is what every later call is given.
// Windows replaces by name only, so the name is not trusted to still hold the file found there:
// the file -i reads stays open without FILE_SHARE_DELETE, which keeps anyone from renaming or
// deleting it, or renaming another file over it, until just before ReplaceFileW, which must delete
// it and so needs that handle gone; then the name must still hold that very file.
#include "hosts/sortlines/replacement.h"

#include "interface/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <optional>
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

// Volume serial number and file index: which file a handle reaches, however it was named.
struct Identity {
  std::uint64_t volume = 0, index = 0;
};

std::optional<Identity> identityOf(HANDLE file, DWORD *attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
  if (attributes) *attributes = information.dwFileAttributes;
  return Identity{information.dwVolumeSerialNumber,
                  (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// What the name itself holds, a link there rather than what it leads to: opened for its
// attributes alone and shared in every way, so that the look takes nothing from anyone.
std::optional<Identity> identityAtName(const std::wstring &path) {
  HANDLE file = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<Identity> identity = identityOf(file);
  CloseHandle(file);
  return identity;
}

// The one place that decides whether a file may be replaced: its name must still hold the file
// found there first. A name gone, or one that cannot be looked at, holds nothing that was found.
bool nameStillHolds(const Replacement &replacement) {
  const std::optional<Identity> now = identityAtName(replacement.widePath);
  return now && now->volume == replacement.volume && now->index == replacement.index;
}

void closeOriginal(Replacement &replacement) {
  if (replacement.original) CloseHandle(static_cast<HANDLE>(replacement.original));
  replacement.original = nullptr;
}

// The file -i opened, kept for startReplacement() of the same path: its full path as resolved
// then, a second handle on the very file read, and which file that is.
struct HeldInput {
  std::string given;
  std::wstring full;
  HANDLE file = nullptr;
  Identity identity;
};
HeldInput held;

void letGoOfHeld() {
  if (held.file) CloseHandle(held.file);
  held = HeldInput{};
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

// The file is opened by its full path, resolved here once. The handle grants others reading and
// writing, which the input's own checks see, but not FILE_SHARE_DELETE.
int openToReplace(const std::string &path, Failure &failure) {
  letGoOfHeld();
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
  // The name itself, not a link's target: the check before the replacement looks at the name
  // itself too, and a link is no regular file to replace.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failWithLastError();
    return -1;
  }
  // What was opened is asked again: a disk file, not a device, a pipe or a link.
  DWORD attributes = 0;
  const std::optional<Identity> identity = identityOf(file, &attributes);
  if (GetFileType(file) != FILE_TYPE_DISK || !identity ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    failure = Failure::notRegular;
    return -1;
  }
  HANDLE kept = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &kept, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    failWithLastError();
    CloseHandle(file);
    return -1;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    CloseHandle(kept);
    errno = EMFILE;
    return -1;
  }
  held = HeldInput{path, wide, kept, *identity};
  failure = Failure::none;
  return descriptor;
}

bool startReplacement(const std::string &path, Replacement &replacement) {
  // The file -i read: its name is not looked up again.
  if (held.file && held.given == path) {
    replacement.widePath = std::move(held.full);
    replacement.original = held.file;
    replacement.volume = held.identity.volume;
    replacement.index = held.identity.index;
    replacement.existed = true;
    held = HeldInput{};
    return createTemporary(replacement);
  }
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
  if (replacement.existed) {
    const std::optional<Identity> found = identityAtName(replacement.widePath);
    if (!found) return failWithLastError();
    replacement.volume = found->volume;
    replacement.index = found->index;
  }
  return createTemporary(replacement);
}

bool finishReplacement(Replacement &replacement) {
  const bool flushed = replacement.direct || _commit(replacement.descriptor) == 0;
  const int flushError = errno;
  const bool closed = _close(replacement.descriptor) == 0;
  replacement.descriptor = -1;
  if (!flushed) errno = flushError;
  if (!flushed || !closed || replacement.direct) return flushed && closed;
  // As late as it can be: ReplaceFileW deletes the original, which this handle forbids.
  closeOriginal(replacement);
  if (replacement.existed && !nameStillHolds(replacement)) {
    replacement.failure = Failure::changedMeanwhile;
    return false;
  }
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
  closeOriginal(replacement);
  if (!replacement.wideTemporary.empty()) DeleteFileW(replacement.wideTemporary.c_str());
  replacement.wideTemporary.clear();
  errno = error;
}
