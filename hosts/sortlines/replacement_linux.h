// What a replacement on Linux holds on its way: the folder and name found once, the file read, and
// the temporary. replacement_linux.cpp draws the states it goes through.
#pragma once

#include "hosts/sortlines/file_place_linux.h"
#include "hosts/sortlines/replacement_failure.h"

#include <string>

struct Replacement {
  enum class State { idle, direct, unnamed, named, done };
  State state = State::idle;
  int descriptor = -1; // where the bytes go
  // The file replaced, open for reading where it could be, for its metadata; -1 for a new file.
  int original = -1;
  // Where the result goes; `place.status` is what the name held when it was found.
  FilePlace place;
  // The temporary's name in `place.directory` once it has one (State::named).
  std::string temporary;
  // A dangling link's target, made so that the kernel says whether it follows the link; it is
  // this run's until replaced, and removed on a failure only while it still is.
  bool madePlaceholder = false;
  int placeholder = -1; // held open while the placeholder may have to be removed
  Failure failure = Failure::none;
};
