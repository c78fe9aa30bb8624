// Reading the input and writing the result for sortlines: a file mapped into memory rather than
// copied where the system allows it, and a file that is replaced either whole or not at all.
#pragma once

#include "hosts/sortlines/replacement.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which file is open: two names or descriptors with the same identity reach the same file, however
// they were spelled (a link, /dev/stdin, a shell's redirection). POSIX: device and inode; Windows:
// volume serial number and file index.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity &other) const {
    return volume == other.volume && index == other.index;
  }
};

// What shows that a file changed: another program that writes, cuts short or extends it moves at
// least one of these.
struct FileState {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::uint64_t modified = 0; // in the system's own units, only ever compared
  std::uint64_t changed = 0;  // the change time; Windows: its ChangeTime
  bool operator==(const FileState &other) const {
    return identity == other.identity && size == other.size && modified == other.modified &&
           changed == other.changed;
  }
};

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
  // The file read, when the system can tell which it is.
  std::optional<FileIdentity> identity() const;
  // Copies a mapped file into the program's memory and lets the mapping go, for a run that writes
  // over the very file it reads: bytes() then no longer changes with the file. False, and bytes()
  // empty, when the file changed before the copy was whole.
  bool holdInMemory(std::string &error);
  // Whether the bytes are still those of the file as it was opened. A mapped file is compared by
  // its size, modification and change times: a file cut short inside its last page reads as zeros
  // there, with no fault to tell, and one written meanwhile reads half old, half new. Bytes the
  // program holds in its own memory cannot change. On failure `error` says the file changed.
  bool heldStill(std::string &error) const;
  // Lets go of the bytes, which bytes() then no longer shows, after a last look at whether the file
  // held still, which heldStill() answers from then on. Windows renames nothing over a file that
  // is still mapped or open, so `-i` must come after this.
  void close();

private:
  bool openStream(int descriptor, std::size_t expected, const std::string &name,
                  std::string &error);
  // Reads or maps the file `descriptor` opened, which this then owns: kept open while the file is
  // mapped, closed otherwise. Errors name it as `name_` does.
  bool openDescriptor(int descriptor, std::string &error);
  void unmap();

  std::string read_;
  std::optional<std::string_view> mapped_;
  // The file while it is mapped, and its state when it was opened.
  int descriptor_ = -1;
  std::optional<FileState> opened_;
  std::string name_;
  // What close() or holdInMemory() saw, which heldStill() answers once the file is let go.
  bool changed_ = false;
  bool cutShort_ = false;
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

  // The input, which must have held still before the first byte is written and before the result
  // is committed; the run fails without a result otherwise.
  void watch(const InputText &input) { input_ = &input; }
  // Whether writing the output could change the input while it is still read: the output is the
  // very file the input is (standard output redirected to it, -o through a link, a hard link or
  // /proc/self/fd/N) and is written where it is rather than replaced by a new file. Asked before
  // anything is opened for writing.
  bool overwrites(const InputText &input) const;

  bool write(std::string_view bytes, std::string &error);
  // Puts what was written in place, an empty result too.
  bool commit(std::string &error);

private:
  bool open(std::string &error);

  std::optional<std::string> path_;
  const InputText *input_ = nullptr;
  Replacement replacement_;
  bool opened_ = false;
  bool committed_ = false;
};

// Writes all of `bytes` to `output` and commits it.
bool writeWhole(Output &output, std::string_view bytes, std::string &error);

// The directory of the running program, where the module built with it lies; nothing when the
// system cannot say (Linux without /proc): the working directory is no stand-in for it, since
// whoever can write there could plant a module.
std::optional<std::string> programDirectory();
