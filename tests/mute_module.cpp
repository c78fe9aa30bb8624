// A module that a host can load and that exports the four names, but answers with nothing: no name
// (MUTE_NAME) or no command table. A host must refuse it rather than show an empty menu or run
// commands that are not there.
#include "host/records.h"

#include <cstdint>

extern "C" {

void PLUGIN_CALL setInfo(HostHandles) {}

#ifdef MUTE_NAME
const char *PLUGIN_CALL getName() { return nullptr; }

CommandItem *PLUGIN_CALL getFuncsArray(std::int32_t *count) {
  static CommandItem onlyEntry{"Ascending", nullptr, 0, 0};
  *count = 1;
  return &onlyEntry;
}
#else
const char *PLUGIN_CALL getName() { return "Mute"; }

CommandItem *PLUGIN_CALL getFuncsArray(std::int32_t *count) {
  *count = 0;
  return nullptr;
}
#endif

void PLUGIN_CALL beNotified(void *) {}
}
