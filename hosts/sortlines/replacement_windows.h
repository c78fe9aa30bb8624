// What a replacement on Windows holds on its way: the temporary beside the target, by path.
#pragma once

#include "hosts/sortlines/replacement_failure.h"

#include <string>

struct Replacement {
  int descriptor = -1; // where the bytes go
  bool direct = false; // the path itself is written (a device): nothing to put in place
  // A target that did not exist: it gets a new file's attributes rather than the old one's.
  bool existed = false;
  // The paths of the target and the temporary beside it.
  std::wstring widePath, wideTemporary;
  Failure failure = Failure::none;
};
