// Putting a new file in the place of another, whole or not at all, keeping what the old one had:
// its owner, group, mode, access list and attributes. Each platform has its own record of what it
// holds on the way (replacement_linux.h, replacement_windows.h) and its own source file.
//
// Someone who can write the folder of the file can always delete or rename names in it. What a run
// promises them is this: the file read is the file replaced, found once and held; the result is
// never written through a name looked up again, nor into another file. When that user puts another
// file or link at the temporary's name just before the rename, the rename puts that file or link
// at the name instead of the result and the original is gone from it, as any rename in a folder
// they can write lets them do; the run sees it afterwards and ends with exit 1, and the file the
// link names is not touched.
#pragma once

#include "hosts/sortlines/replacement_failure.h"

#include <string>

#if defined(_WIN32)
#include "hosts/sortlines/replacement_windows.h"
#else
#include "hosts/sortlines/replacement_linux.h"
#endif

// Opens the file `path` names for reading, as -i does before it replaces that file: only a regular
// file is opened, and where the platform can, the place it was found in is kept for
// startReplacement(path), which then looks nothing up again. -1 with `failure` set when it cannot;
// Failure::system leaves the reason in errno.
int openToReplace(const std::string &path, Failure &failure);

// Opens what `path` is written through. A link is followed only as far as the kernel follows it.
// False with errno set when nothing can be written there; nothing is then left behind.
bool startReplacement(const std::string &path, Replacement &replacement);
// Flushes the written file, gives it the target's metadata and puts it in place. False with
// `replacement.failure` (and errno, for Failure::system) set when it cannot; the target then stays
// as it was, except where the header's first lines say.
bool finishReplacement(Replacement &replacement);
// Removes whatever startReplacement() made and closes it; the target stays as it was.
void dropReplacement(Replacement &replacement);

// Removes the temporary file of a replacement not finished, if it has a name. Safe in a signal
// handler; nothing on Windows, where a program that is ended runs no handler.
void removePendingTemporary();
