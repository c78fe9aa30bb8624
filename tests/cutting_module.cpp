// A module whose "Ascending" cuts the file named by SORT_CUT_FILE short, as another program might
// while the host reads it: the host must end with a clear error, not crash, and leave no temporary
// file behind. SORT_CUT_TO is the length the file is cut to (0 when unset): within the last page
// the mapping reads zeros there, with no fault to tell. SORT_CUT_WHEN says when:
//   unset        before the module reads the document, which it then asks for whole;
//   "before-read" as unset, and the document is then replaced by what was read, as a sort would;
//   "after-read" after reading it, before replacing all but its first byte: the host's output of
//                that first byte then finds the file's bytes gone;
//   "swap"       after reading it, the file named by SORT_SWAP_FILE is renamed over it, as another
//                user who can write the directory might, and the document is replaced as read;
//                with SORT_SWAP_ASIDE, SORT_CUT_FILE (a file, or a folder on the input's path) is
//                first renamed there, out of the way;
//   "after-write" after a replacement at the document's end, which has the host open its output
//                and write the document out, before reading the document again.
#include "interface/messages.h"
#include "interface/records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

HostHandles handles{};

LRESULT toPrimary(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(handles.primaryEditor, message, wParam, lParam);
}

// A rename that takes the place of whatever has the name, as rename() does on POSIX systems.
void renameOver(const char *from, const char *to) {
#if defined(_WIN32)
  MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING);
#else
  ::rename(from, to);
#endif
}

void cutFile() {
  const char *path = std::getenv("SORT_CUT_FILE");
  const char *length = std::getenv("SORT_CUT_TO");
  if (path) ::truncate(path, length ? std::atoll(length) : 0);
}

std::vector<char> readDocument() {
  const auto length = toPrimary(SCI_GETLENGTH);
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  Sci_TextRange range{0, static_cast<std::int32_t>(length), buffer.data()};
  toPrimary(SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  return buffer;
}

void replace(LRESULT start, LRESULT end, const char *text, std::size_t count) {
  toPrimary(SCI_SETTARGETSTART, static_cast<WPARAM>(start));
  toPrimary(SCI_SETTARGETEND, static_cast<WPARAM>(end));
  toPrimary(SCI_REPLACETARGET, count, reinterpret_cast<LPARAM>(text));
}

void PLUGIN_CALL cutAndRead() {
  const char *when = std::getenv("SORT_CUT_WHEN");
  const LRESULT length = toPrimary(SCI_GETLENGTH);
  if (when && std::strcmp(when, "after-read") == 0) {
    const std::vector<char> document = readDocument();
    cutFile();
    replace(1, length, document.data() + 1, static_cast<std::size_t>(length - 1));
    return;
  }
  if (when && std::strcmp(when, "before-read") == 0) {
    cutFile();
    const std::vector<char> document = readDocument();
    replace(0, length, document.data(), static_cast<std::size_t>(length));
    return;
  }
  if (when && std::strcmp(when, "swap") == 0) {
    const std::vector<char> document = readDocument();
    const char *path = std::getenv("SORT_CUT_FILE");
    const char *other = std::getenv("SORT_SWAP_FILE");
    const char *aside = std::getenv("SORT_SWAP_ASIDE");
    if (path && aside) renameOver(path, aside);
    if (path && other) renameOver(other, path);
    replace(0, length, document.data(), static_cast<std::size_t>(length));
    return;
  }
  if (when && std::strcmp(when, "after-write") == 0) {
    replace(length, length, "", 0);
    cutFile();
    readDocument();
    return;
  }
  cutFile();
  readDocument();
}

} // namespace

extern "C" {

void PLUGIN_CALL setInfo(HostHandles given) { handles = given; }

const char *PLUGIN_CALL getName() { return "Cutting"; }

CommandItem *PLUGIN_CALL getFuncsArray(std::int32_t *count) {
  static CommandItem onlyEntry{"Ascending", cutAndRead, 0, 0};
  *count = 1;
  return &onlyEntry;
}

void PLUGIN_CALL beNotified(void *) {}
}
