// A module whose "Ascending" cuts the file named by SORT_CUT_FILE short, as another program might
// while the host reads it, and then asks the host's current view for the whole document: the
// host must end with a clear error, not crash, and leave no temporary file behind.
#include "host/messages.h"
#include "host/records.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

HostHandles handles{};

void PLUGIN_CALL cutAndRead() {
  const char *path = std::getenv("SORT_CUT_FILE");
  if (path) ::truncate(path, 0);
  const auto length = SendMessageA(handles.primaryEditor, SCI_GETLENGTH, 0, 0);
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  Sci_TextRange range{0, static_cast<std::int32_t>(length), buffer.data()};
  SendMessageA(handles.primaryEditor, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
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
