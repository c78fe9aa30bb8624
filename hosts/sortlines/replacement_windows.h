// What a replacement on Windows holds on its way: the target's full path, resolved once, what file
// its name held then, and the temporary beside it.
#pragma once

#include "hosts/sortlines/replacement_failure.h"

#include <cstdint>
#include <string>

struct Replacement {
  int descriptor = -1; // where the bytes go
  bool direct = false; // the path itself is written (a device): nothing to put in place
  // A target that did not exist: it gets a new file's attributes rather than the old one's.
  bool existed = false;
  // The paths of the target and the temporary beside it; every call after the first lookup is
  // given `widePath` as it was resolved then.
  std::wstring widePath, wideTemporary;
  // The file -i read, still open without leave to rename or delete it (a HANDLE), until just before
  // the name is checked and replaced; nullptr otherwise.
  void *original = nullptr;
  // Which file the name held when it was found (volume serial number and file index), which it
  // must still hold when it is replaced.
  std::uint64_t volume = 0, index = 0;
  Failure failure = Failure::none;
};
