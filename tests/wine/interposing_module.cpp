// A module that has the Windows host's own calls fail, where the Linux tests preload a library
// (testsupport/interposed_file_calls.cpp) and nothing can be preloaded: when it is given its
// handles, before the host opens any file, it points the host program's imports at its own
// functions. Its "Ascending" gives the document back as it was, a replacement of the whole, which
// has the host write it out. Set by environment:
//   INTERPOSED_FAIL=CALL:ERROR:N  the Nth call (from 1) of CALL fails, as with the process's
//       tables full: DuplicateHandle with the Windows error ERROR, _open_osfhandle with errno
//       ERROR.
//   INTERPOSED_CLOSE_STDIN=1  "Ascending" first closes descriptor 0, as a module done with standard
//       input may, which the host's next open of a descriptor then gets.
#include "interface/messages.h"
#include "interface/records.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <vector>

namespace {

HostHandles handles{};

LRESULT toPrimary(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(handles.primaryEditor, message, wParam, lParam);
}

const char *failingCall = nullptr;
std::size_t failingCallLength = 0;
long failingError = 0;
long failingNth = 0;

// Whether this call of `call` is the one INTERPOSED_FAIL names.
bool failsNow(const char *call) {
  static long calls = 0;
  if (!failingCall || std::strlen(call) != failingCallLength ||
      std::strncmp(call, failingCall, failingCallLength) != 0)
    return false;
  return ++calls == failingNth;
}

decltype(&DuplicateHandle) realDuplicateHandle = nullptr;
decltype(&_open_osfhandle) realOpenOsfhandle = nullptr;

BOOL WINAPI duplicateHandle(HANDLE fromProcess, HANDLE from, HANDLE toProcess, HANDLE *to,
                            DWORD access, BOOL inherit, DWORD options) {
  if (failsNow("DuplicateHandle")) {
    SetLastError(static_cast<DWORD>(failingError));
    return FALSE;
  }
  return realDuplicateHandle(fromProcess, from, toProcess, to, access, inherit, options);
}

int __cdecl openOsfhandle(intptr_t handle, int flags) {
  if (failsNow("_open_osfhandle")) {
    errno = static_cast<int>(failingError);
    return -1;
  }
  return realOpenOsfhandle(handle, flags);
}

// Points the host program's import of `name` at `replacement` and answers where it pointed before,
// or nullptr when the program imports no such function.
void *interpose(const char *name, void *replacement) {
  auto *const base = reinterpret_cast<unsigned char *>(GetModuleHandleW(nullptr));
  const auto *const dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *const headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &imports =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto *library =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    const auto *names =
        reinterpret_cast<const IMAGE_THUNK_DATA *>(base + library->OriginalFirstThunk);
    auto *addresses = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto *byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char *>(byName->Name), name) != 0) continue;
      DWORD was = 0;
      if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                          &was))
        return nullptr;
      void *const real = reinterpret_cast<void *>(addresses->u1.Function);
      addresses->u1.Function = reinterpret_cast<decltype(addresses->u1.Function)>(replacement);
      VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, was, &was);
      return real;
    }
  }
  return nullptr;
}

// A malformed setting, or a call the host does not import, ends the process: a test whose fault was
// never planted would otherwise pass for one that saw the host cope with it.
void interposeFromEnvironment() {
  const char *wanted = std::getenv("INTERPOSED_FAIL");
  if (!wanted) return;
  const char *colon = std::strchr(wanted, ':');
  char *end = nullptr;
  if (colon) failingError = std::strtol(colon + 1, &end, 10);
  if (end && *end == ':') failingNth = std::strtol(end + 1, nullptr, 10);
  if (!colon || failingNth < 1) std::abort();
  failingCall = wanted;
  failingCallLength = static_cast<std::size_t>(colon - wanted);
  realDuplicateHandle = reinterpret_cast<decltype(realDuplicateHandle)>(
      interpose("DuplicateHandle", reinterpret_cast<void *>(&duplicateHandle)));
  realOpenOsfhandle = reinterpret_cast<decltype(realOpenOsfhandle)>(
      interpose("_open_osfhandle", reinterpret_cast<void *>(&openOsfhandle)));
  if (!realDuplicateHandle || !realOpenOsfhandle) std::abort();
}

void PLUGIN_CALL giveBack() {
  if (std::getenv("INTERPOSED_CLOSE_STDIN")) _close(0);
  const auto length = toPrimary(SCI_GETLENGTH);
  std::vector<char> document(static_cast<std::size_t>(length) + 1);
  Sci_TextRange range{0, static_cast<std::int32_t>(length), document.data()};
  toPrimary(SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  toPrimary(SCI_SETTARGETSTART, 0);
  toPrimary(SCI_SETTARGETEND, static_cast<WPARAM>(length));
  toPrimary(SCI_REPLACETARGET, static_cast<WPARAM>(length),
            reinterpret_cast<LPARAM>(document.data()));
}

} // namespace

extern "C" {

void PLUGIN_CALL setInfo(HostHandles given) {
  handles = given;
  interposeFromEnvironment();
}

const char *PLUGIN_CALL getName() { return "Interposing"; }

CommandItem *PLUGIN_CALL getFuncsArray(std::int32_t *count) {
  static CommandItem onlyEntry{"Ascending", giveBack, 0, 0};
  *count = 1;
  return &onlyEntry;
}

void PLUGIN_CALL beNotified(void *) {}
}
