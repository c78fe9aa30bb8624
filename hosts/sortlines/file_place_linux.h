// Finding where a path leads, once: the directory that holds the file and its name there, held as
// a descriptor so that nothing done afterwards looks the path up again.
#pragma once

#include "hosts/sortlines/replacement_failure.h"

#include <string>
#include <sys/stat.h>

// What a path led to when it was looked up. `directory` is an O_PATH descriptor of the folder that
// holds `name` (or would hold it: the name may not exist yet); `file`, when the name held a file,
// is that file opened as the caller asked, and `status` what fstat said of it then.
struct FilePlace {
  int directory = -1;
  std::string name;
  int file = -1;
  struct stat status = {};
  // The last name the path gave was a link whose target does not exist: writing there means making
  // the target, which the kernel must be asked whether it may follow that link.
  bool danglingLink = false;
};

// Looks `path` up once, following links as the kernel does (at most 40) from descriptors held at
// each step, and opens what it names for reading without following a name again. The kernel opens
// the path too, with O_PATH, so that a link it would not follow (fs.protected_symlinks) or a
// folder it may not search is refused as any program would be; the two must find the same file.
// Only a regular file is opened for reading: anything else is refused before it is opened, so a
// device is never opened at all.
Failure findFileToReplace(const std::string &path, FilePlace &place);

// Looks `path` up once for writing a new result there: `place.file` is -1, and the name holds a
// regular file (`status` then describes it, from the O_PATH descriptor the kernel gave), nothing,
// or a dangling link's missing target (`danglingLink`).
Failure findPlaceToWrite(const std::string &path, FilePlace &place);

// Whether `name` in `directory` still holds the very file found (device and inode), unchanged
// since (owner, mode, size, modification and change times).
Failure stillHolds(int directory, const std::string &name, const struct stat &found);

void closePlace(FilePlace &place);
