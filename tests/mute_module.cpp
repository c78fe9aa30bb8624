// Modules that a host can load but must refuse, rather than show an empty menu or call what is not
// there: one without a name (MUTE_NAME) or with an empty one (EMPTY_NAME), one without a command
// table (MUTE_TABLE), one whose table counts no entry (EMPTY_TABLE) or fewer (NEGATIVE_TABLE), and
// one that lacks one export and is whole otherwise (LACKS_SET_INFO, LACKS_GET_NAME,
// LACKS_GET_FUNCS_ARRAY, LACKS_BE_NOTIFIED).
#include "interface/records.h"

#include <cstdint>

extern "C" {

#ifndef LACKS_SET_INFO
void PLUGIN_CALL setInfo(HostHandles) {}
#endif

#ifndef LACKS_GET_NAME
const char *PLUGIN_CALL getName() {
#if defined(MUTE_NAME)
  return nullptr;
#elif defined(EMPTY_NAME)
  return "";
#else
  return "Mute";
#endif
}
#endif

#ifndef LACKS_GET_FUNCS_ARRAY
CommandItem *PLUGIN_CALL getFuncsArray(std::int32_t *count) {
#ifdef MUTE_TABLE
  *count = 0;
  return nullptr;
#else
  static CommandItem onlyEntry{"Ascending", nullptr, 0, 0};
#if defined(EMPTY_TABLE)
  *count = 0;
#elif defined(NEGATIVE_TABLE)
  *count = -1;
#else
  *count = 1;
#endif
  return &onlyEntry;
#endif
}
#endif

#ifndef LACKS_BE_NOTIFIED
void PLUGIN_CALL beNotified(void *) {}
#endif
}
