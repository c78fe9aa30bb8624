// The six menu commands the host shows for the module, in the order the host reads them.
#pragma once

#include "interface/records.h"

inline constexpr int commandCount = 6;

// Entry positions are fixed: the option commands find their menu items through them.
enum CommandEntry {
  ascendingEntry = 0,
  descendingEntry = 1,
  caseSensitivityEntry = 2,
  separatorEntry = 3,
  entireLineEntry = 4,
  fromColumnEntry = 5,
};

// Zero until the library is attached; the host writes each entry's commandId into it in place.
extern CommandItem commandTable[commandCount];

// Captions, functions and initial check marks from the current options; commandId is the host's
// and stays as it is.
void fillCommandTable();
