// Putting a new file in the place of another, whole or not at all, keeping what the old one had:
// its owner, group, mode, access list and attributes. One source file for each platform.
#pragma once

#include <string>

// What is being written for a path, and how it will be put in place.
struct Replacement {
  int descriptor = -1; // where the bytes go
  int original = -1;   // POSIX: the file replaced, for its metadata
  bool direct = false; // the path itself is written (a device, a pipe): nothing to put in place
  // POSIX: the target's directory, its name there, and the temporary's name there once it has
  // one (a file made with O_TMPFILE has none until it is complete).
  int directory = -1;
  std::string name;
  std::string temporary;
  // A target that did not exist: it gets a new file's mode rather than a copy of the old one's.
  bool existed = false;
  // A dangling link's target, made to exist so that the kernel follows the link; removed again if
  // the replacement is dropped.
  bool madeTarget = false;
  // Windows: the paths of the target and the temporary beside it.
  std::wstring widePath, wideTemporary;
};

// Opens what `path` is written through. A link is followed only as far as the kernel follows it.
// False with errno set when nothing can be written there; nothing is then left behind.
bool startReplacement(const std::string &path, Replacement &replacement);
// Flushes the written file, gives it the target's metadata and puts it in place. False with errno
// set when it cannot; the target then stays as it was.
bool finishReplacement(Replacement &replacement);
// Removes whatever startReplacement() made and closes it; the target stays as it was.
void dropReplacement(Replacement &replacement);

// Removes the temporary file of a replacement not finished, if it has a name. Safe in a signal
// handler; nothing on Windows, where a program that is ended runs no handler.
void removePendingTemporary();

// The environment variable that makes a test run stop itself (SIGSTOP) at a point where the
// temporary file exists: "write" after the first bytes are written, "rename" just before the
// rename. A test sends its signal while the program is stopped, with no timing involved.
inline constexpr const char *testStopVariable = "SORTLINES_TEST_STOP";
// When set, no O_TMPFILE: the temporary has a name from the start, as on a file system without
// O_TMPFILE, so that path is tested on one that has it.
inline constexpr const char *testNamedTemporaryVariable = "SORTLINES_TEST_NAMED_TEMPORARY";
void stopForTest(const char *point);
