// Reading the input and writing the result for sortlines: a file mapped into memory rather than
// copied where the system allows it, and a file that is replaced either whole or not at all.
#pragma once

#include "hosts/sortlines/replacement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The input's bytes. A regular file is mapped into memory where the system can: the program then
// needs no copy of it and no memory of its own for it, which on a long file costs more than the
// sort. Anything else (standard input, a pipe, a system without mapping) is read whole.
class InputText {
public:
  InputText() = default;
  ~InputText();
  InputText(const InputText &) = delete;
  InputText &operator=(const InputText &) = delete;

  // Reads or maps all of `path`, or of standard input for "-". On failure `error` names the file
  // and why: among others an input over the edit control's largest document, refused by its size
  // before it is mapped, or after one byte more than that was read from a stream. `replacing`
  // (for -i) opens only a regular file, found once for the replacement (replacement.h).
  bool open(const std::string &path, bool replacing, std::string &error);
  std::string_view bytes() const { return mapped_ ? mapped_.value() : std::string_view(read_); }
  // Lets go of the bytes, which bytes() then no longer shows. Windows renames nothing over a file
  // that is still mapped, so `-i` must come after this.
  void close();

private:
  bool openStream(int descriptor, std::size_t expected, const std::string &name,
                  std::string &error);
  bool openDescriptor(int descriptor, const std::string &path, std::string &error);

  std::string read_;
  std::optional<std::string_view> mapped_;
};

// Where the result goes: standard output, or the file at a path. A regular file (or a new one) is
// replaced as hosts/sortlines/replacement.h describes: until commit(), and on any failure or ending
// signal, the original stays as it was and no temporary file is left behind. Anything else at the
// path (a device, a pipe, /dev/stdout) is written directly. Nothing is opened before the first
// write.
class Output {
public:
  explicit Output(std::optional<std::string> path) : path_(std::move(path)) {}
  ~Output();
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  bool write(std::string_view bytes, std::string &error);
  // Puts what was written in place, an empty result too.
  bool commit(std::string &error);

private:
  bool open(std::string &error);

  std::optional<std::string> path_;
  Replacement replacement_;
  bool opened_ = false;
  bool committed_ = false;
};

// Writes all of `bytes` to `output` and commits it.
bool writeWhole(Output &output, std::string_view bytes, std::string &error);

// The directory of the running program, where the module built with it lies.
std::string programDirectory();
