// The built sortlines program end to end: options, selections, line endings, the menu listing,
// every error with its exit status and message, and files replaced whole or not at all.
#include "tests/address_sanitizer.h"
#include "tests/sort_cases.h"
#include "testsupport/sort_reference.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own for each test, removed afterwards.
struct Scratch {
  Scratch() : path(fs::temp_directory_path() / uniqueName()) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
  static std::string uniqueName() {
    static int made = 0;
    return "sortlines-test-" + std::to_string(getpid()) + "-" + std::to_string(++made);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
    return names;
  }
  fs::path path;
};

// What the child is denied before it runs the program. A file size limit makes writes past it fail
// as a full disk would, even for root, who ignores permissions; an address-space limit makes
// allocations fail; an unprivileged child meets permissions as every user but root does.
struct ChildLimits {
  rlim_t fileSize = RLIM_INFINITY;
  rlim_t addressSpace = RLIM_INFINITY;
  bool unprivileged = false;
  unsigned hangGuardSeconds = 0;
  // Another program in front of sortlines (strace), whose arguments then name sortlines.
  const char *program = SORTLINES_PATH;
  // Settings of testsupport/interposed_file_calls.cpp ("INTERPOSED_STOP_BEFORE=rename"), which is
  // preloaded when there are any. runSortlines() takes a stop for a call the run must not make,
  // and ends the run there.
  std::vector<std::string> interposed = {};
};

// Preloads the library that stops or fails the program's file calls, as `limits` asks. The
// sanitizer's runtime then is not the first library, which it accepts when told.
void interpose(const ChildLimits &limits) {
  if (limits.interposed.empty()) return;
  for (const std::string &setting : limits.interposed) putenv(const_cast<char *>(setting.c_str()));
  setenv("LD_PRELOAD", INTERPOSED_FILE_CALLS_PATH, 1);
  const char *sanitizer = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS",
         ((sanitizer ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
}

void limitResource(int resource, rlim_t value) {
  if (value == RLIM_INFINITY) return;
  const rlimit limit{value, value};
  if (setrlimit(resource, &limit) != 0) _exit(126);
}

// Root reads every file whatever its permissions, so a child of root runs as "nobody".
void dropPrivileges() {
  if (geteuid() != 0) return;
  const passwd *nobody = getpwnam("nobody");
  if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
      setuid(nobody->pw_uid) != 0)
    _exit(126);
}

// Starts the program with its standard streams on the given files, within `limits`.
pid_t startSortlines(const std::vector<std::string> &arguments, const fs::path &in,
                     const fs::path &out, const fs::path &err, const ChildLimits &limits = {}) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int descriptors[] = {open(in.c_str(), O_RDONLY),
                             open(out.c_str(), O_WRONLY | O_CREAT, 0600),
                             open(err.c_str(), O_WRONLY | O_CREAT, 0600)};
  for (int i = 0; i < 3; ++i) dup2(descriptors[i], i);
  limitResource(RLIMIT_FSIZE, limits.fileSize);
  if (limits.fileSize != RLIM_INFINITY) signal(SIGXFSZ, SIG_IGN);
  limitResource(RLIMIT_AS, limits.addressSpace);
  // Ends a run that would wait forever, such as one reading a FIFO that never closes.
  if (limits.hangGuardSeconds != 0) alarm(limits.hangGuardSeconds);
  if (limits.unprivileged) dropPrivileges();
  interpose(limits);
  std::vector<char *> argv{const_cast<char *>(limits.program)};
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Runs the program with `input` on standard input, within `limits`.
Outcome runSortlines(const std::vector<std::string> &arguments, const std::string &input = "",
                     const ChildLimits &limits = {}) {
  Scratch io;
  const fs::path in = io.path / "in", out = io.path / "out", err = io.path / "err";
  writeFile(in, input);
  const pid_t child = startSortlines(arguments, in, out, err, limits);
  int status = 0;
  if (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

// The options of sortlines that pick what a row of the shared table asks for; the defaults (the
// whole line, ascending, case ignored, tab width 8, the caret at 0) are left out, so that the rows
// check them too.
std::vector<std::string> argumentsFor(const SortCase &c) {
  std::vector<std::string> arguments;
  if (c.fromColumn) arguments.push_back("-k");
  if (!c.ascending) arguments.push_back("-d");
  if (c.caseSensitive) arguments.push_back("-c");
  if (c.tabWidth != 8)
    arguments.insert(arguments.end(), {"--tab-width", std::to_string(c.tabWidth)});
  if (c.anchor != 0 || c.caret != 0)
    arguments.insert(arguments.end(),
                     {"-s", std::to_string(c.anchor) + ":" + std::to_string(c.caret)});
  return arguments;
}

TEST(Sortlines, SortsTheTableOfCasesFromStandardInput) {
  for (const SortCase &c : sortCases) {
    const Outcome run = runSortlines(argumentsFor(c), c.document);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(visible(run.out), visible(c.expected)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

// The options in their other spellings, bundled and with an attached value, and the file named "-".
struct OptionCase {
  const char *name;
  std::vector<std::string> arguments;
  std::string input;
  std::string expected;
};

const OptionCase optionCases[] = {
    {"-d", {"-d"}, "b\na\nc\n", "c\nb\na\n"},
    {"--descending", {"--descending"}, "b\na\nc\n", "c\nb\na\n"},
    {"--case-sensitive", {"--case-sensitive"}, "b\nB\na\nA\n", "A\nB\na\nb\n"},
    {"--from-column with --select=",
     {"--from-column", "--select=1:1"},
     "c1\nb3\na2\n",
     "c1\na2\nb3\n"},
    {"bundled letters and an attached value", {"-dks1:1"}, "c1\nb3\na2\n", "b3\na2\nc1\n"},
    {"standard input named -", {"-"}, "b\na\n", "a\nb\n"},
    {"options after the end of options", {"--", "-"}, "b\na\n", "a\nb\n"},
};

TEST(Sortlines, SortsStandardInput) {
  for (const OptionCase &c : optionCases) {
    const Outcome run = runSortlines(c.arguments, c.input);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(visible(run.out), visible(c.expected)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
  }
}

TEST(Sortlines, SortsAFileToStandardOutputOrToAFile) {
  Scratch scratch;
  const fs::path file = scratch.path / "doc.txt", result = scratch.path / "sorted.txt";
  writeFile(file, "b\r\na\r\n");
  EXPECT_EQ(runSortlines({file}).out, "a\r\nb\r\n");
  const Outcome run = runSortlines({"-o", result, file});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(readFile(result), "a\r\nb\r\n");
  EXPECT_EQ(readFile(file), "b\r\na\r\n");
}

TEST(Sortlines, ListsTheMenuAfterPickingOptions) {
  const std::string head = "Sort\n[ ] Ascending\n[ ] Descending\n";
  const struct {
    std::vector<std::string> arguments;
    std::string rest;
  } cases[] = {
      {{"--menu"},
       "[ ] Use Case-sensitivity\n---\n[x] Compare entire line\n[ ] Compare from selection "
       "column\n"},
      {{"--menu", "-c"},
       "[x] Use Case-sensitivity\n---\n[x] Compare entire line\n[ ] Compare from selection "
       "column\n"},
      {{"--menu", "-k"},
       "[ ] Use Case-sensitivity\n---\n[ ] Compare entire line\n[x] Compare from selection "
       "column\n"},
      {{"-ck", "--menu"},
       "[x] Use Case-sensitivity\n---\n[ ] Compare entire line\n[x] Compare from selection "
       "column\n"},
  };
  for (const auto &c : cases) {
    const Outcome run = runSortlines(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, head + c.rest);
  }
}

struct ErrorCase {
  std::vector<std::string> arguments;
  std::string input;
  int status;
  std::string message;
};

TEST(Sortlines, ReportsEachErrorOnOneLineAndWritesNothing) {
  Scratch scratch;
  const std::string folder = scratch.path;
  const ErrorCase cases[] = {
      {{"/nonexistent/doc.txt"}, "", 1, "/nonexistent/doc.txt: no such file"},
      {{folder}, "", 1, folder + ": is a directory"},
      {{"-s", "x"}, "a\n", 2, "--select x: not two numbers A:B"},
      {{"-s", "1:2:3"}, "a\n", 2, "--select 1:2:3: not two numbers A:B"},
      {{"-s", "-1:0"}, "a\n", 2, "--select -1:0: not two numbers A:B"},
      {{"-s", "0:9"}, "abc\n", 2, "--select 0:9: outside 0..4, the length of standard input"},
      {{"--frobnicate"}, "", 2, "unknown option --frobnicate"},
      {{"-x"}, "", 2, "unknown option -x"},
      {{"--menu=yes"}, "", 2, "--menu takes no value"},
      {{"-o"}, "", 2, "--output needs a value"},
      {{"--tab-width", "0"}, "", 2, "--tab-width 0: not a whole number from 1"},
      {{"a.txt", "b.txt"}, "", 2, "more than one FILE: a.txt and b.txt"},
      {{"-i"}, "a\n", 2, "-i needs a FILE to replace"},
      {{"-i", "-"}, "a\n", 2, "-i cannot replace standard input"},
      {{"-i", "-o", "x", "a.txt"}, "", 2, "-i and -o cannot be used together"},
      {{"-i", "--menu", "a.txt"}, "", 2, "-i and --menu cannot be used together"},
      {{"-s", "9:0"}, "abc\n", 2, "--select 9:0: outside 0..4, the length of standard input"},
      {{"--tab-width", "4294967298"}, "", 2, "--tab-width 4294967298: not a whole number from 1"},
      {{"--plugin", "/nonexistent/Sort.so"},
       "a\n",
       1,
       "--plugin /nonexistent/Sort.so: cannot be loaded as a library"},
      {{"--plugin", WINSTANDIN_PATH},
       "a\n",
       1,
       "--plugin " WINSTANDIN_PATH ": does not export setInfo, which a host needs"},
      {{"--plugin", MUTE_NAME_MODULE_PATH},
       "a\n",
       1,
       "--plugin " MUTE_NAME_MODULE_PATH ": gives no name"},
      {{"--plugin", MUTE_TABLE_MODULE_PATH},
       "a\n",
       1,
       "--plugin " MUTE_TABLE_MODULE_PATH ": gives no commands"},
      {{"-o", folder + "/missing/out.txt"},
       "a\n",
       1,
       folder + "/missing/out.txt: cannot write: no such file"},
      {{"-o", "/dev/full"}, "a\n", 1, "/dev/full: cannot write: no space left on the device"},
      // A slash at the end names a folder: nothing may be made under the name without it.
      {{"-o", folder + "/new/"}, "a\n", 1, folder + "/new/: cannot write: no such file"},
      {{"-o", folder + "/new/."}, "a\n", 1, folder + "/new/.: cannot write: no such file"},
      {{"-o", ""}, "a\n", 1, ": cannot write: no such file"},
  };
  for (const ErrorCase &c : cases) {
    const Outcome run = runSortlines(c.arguments, c.input);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_EQ(run.err, "sortlines: " + c.message + "\n");
    EXPECT_EQ(run.out, "") << c.message;
  }
  // A folder as standard input opens, and the first read of it fails.
  Scratch io;
  const pid_t child = startSortlines({}, folder, io.path / "out", io.path / "err");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(readFile(io.path / "err"), "sortlines: standard input: is a directory\n");
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{});
}

// A file the run may not open, as its input or to replace in place, where the path leads to it.
TEST(Sortlines, ReportsAFileItMayNotRead) {
  Scratch scratch;
  const fs::path file = scratch.path / "secret.txt";
  writeFile(file, "b\na\n");
  fs::permissions(file, fs::perms::none);
  for (const bool inPlace : {false, true}) {
    const Outcome run = runSortlines(inPlace ? std::vector<std::string>{"-i", file}
                                             : std::vector<std::string>{file},
                                     "", {.unprivileged = true});
    const char *label = inPlace ? "-i" : "input";
    EXPECT_EQ(run.status, 1) << label;
    EXPECT_EQ(run.err, "sortlines: " + file.string() + ": permission denied\n") << label;
  }
  EXPECT_EQ(readFile(file), "b\na\n");
}

// Lines of nine digits, about `bytes` of them, in no order.
std::string unsortedLines(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 10);
  std::uint32_t state = 12345;
  char line[11];
  while (text.size() < bytes) {
    state = state * 1664525u + 1013904223u;
    std::snprintf(line, sizeof line, "%09u\n", state % 1000000000u);
    text += line;
  }
  return text;
}

// The module reports nothing when it runs out of memory and leaves the document as it was; the
// program must not pass that unsorted document off as its result, on any of its output paths.
TEST(Sortlines, FailsAndWritesNothingWhenTheModuleCannotSort) {
  if (underAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer needs more address space than any limit here allows";
  Scratch scratch;
  const fs::path file = scratch.path / "big.txt", result = scratch.path / "sorted.txt";
  const std::string document = unsortedLines(std::size_t{16} << 20);
  writeFile(file, document);
  // Room for the program (a few megabytes) and the document it reads, not for the sort's copies
  // of it: the failure comes inside the module, as the message shows.
  const ChildLimits tight{.addressSpace = 2 * document.size() + (std::size_t{8} << 20)};
  const std::string message =
      "sortlines: " + file.string() + ": the module could not sort it (out of memory?)\n";
  const struct {
    const char *name;
    std::vector<std::string> arguments;
  } paths[] = {{"standard output", {file}},
               {"-d", {"-d", file}},
               {"-o", {"-o", result, file}},
               {"-i", {"-i", file}}};
  for (const auto &path : paths) {
    const Outcome run = runSortlines(path.arguments, "", tight);
    EXPECT_EQ(run.status, 1) << path.name;
    EXPECT_EQ(run.err, message) << path.name;
    EXPECT_EQ(run.out.size(), 0u) << path.name;
    EXPECT_TRUE(readFile(file) == document) << path.name << ": the file changed";
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"big.txt"}) << path.name;
  }
  // Without the limit the same document sorts: the limit alone made those runs fail.
  const Outcome run = runSortlines({"-o", result, file});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(readFile(result) == referenceSortedRange(document + '\0', {}));
}

// The input file is mapped into memory, so another program that cuts it short while the sort
// reads it takes the bytes away from under the program: that is an error with a message, not a
// crash, and neither a result nor a temporary file is left.
TEST(Sortlines, EndsWithAnErrorWhenTheInputIsCutShortWhileItIsRead) {
  Scratch scratch;
  const fs::path file = scratch.path / "doc.txt", result = scratch.path / "sorted.txt";
  writeFile(file, std::string(std::size_t{1} << 20, 'x'));
  setenv("SORT_CUT_FILE", file.c_str(), 1);
  const Outcome run = runSortlines({"--plugin", CUTTING_MODULE_PATH, "-o", result, file});
  unsetenv("SORT_CUT_FILE");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "sortlines: the input file was cut short while it was read\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"doc.txt"});
}

TEST(Sortlines, ReplacesAFileInPlaceKeepingItsPermissions) {
  Scratch scratch;
  const fs::path file = scratch.path / "doc.txt";
  writeFile(file, "b\na\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const Outcome run = runSortlines({"-i", file});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(readFile(file), "a\nb\n");
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"doc.txt"});
}

TEST(Sortlines, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  Scratch scratch;
  const fs::path file = scratch.path / "doc.txt", link = scratch.path / "link.txt";
  writeFile(file, "b\na\n");
  fs::create_symlink(file, link);
  EXPECT_EQ(runSortlines({"-i", link}).status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(file), "a\nb\n");
}

TEST(Sortlines, LeavesTheOriginalWhenTheReplacementCannotBeWritten) {
  Scratch scratch;
  const fs::path file = scratch.path / "doc.txt";
  std::string original;
  for (int i = 100; i > 0; --i) original += "line " + std::to_string(i) + "\n";
  writeFile(file, original);
  // Room for the error message, not for the sorted file.
  const Outcome run = runSortlines({"-i", file}, "", {.fileSize = 400});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "sortlines: " + file.string() + ": cannot write: file too large\n");
  EXPECT_EQ(readFile(file), original);
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"doc.txt"}) << "no temporary file left";
}

// How each option's line in the help begins: its names, its value, and the column its help starts
// at, on a second line too. README.md shows the same lines.
const char *const helpLineStarts[] = {
    "  -d, --descending        pick",  "  -c, --case-sensitive    pick",
    "  -k, --from-column       pick",  "  -s, --select A:B        anchor",
    "                          A:A",   "      --tab-width N       the",
    "  -o, --output PATH       write", "  -i, --in-place          replace",
    "      --menu              print", "      --plugin PATH       the",
    "  -h, --help              show",  "      --version           show",
};

TEST(Sortlines, AnswersHelpAndVersion) {
  for (const char *asked : {"--help", "-h"}) {
    const Outcome help = runSortlines({asked});
    EXPECT_EQ(help.status, 0) << asked;
    EXPECT_NE(help.out.find("Usage: sortlines [OPTIONS] [FILE]"), std::string::npos) << asked;
    for (const char *start : helpLineStarts)
      EXPECT_NE(help.out.find("\n"s + start), std::string::npos) << asked << ": " << start;
  }
  const Outcome version = runSortlines({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "sortlines " SORT_VERSION "\n");
}

// An environment variable for the program under test, set for one scope; null unsets it.
struct ScopedVariable {
  ScopedVariable(const char *name, const char *value) : name(name) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() { unsetenv(name); }
  ScopedVariable(const ScopedVariable &) = delete;
  ScopedVariable &operator=(const ScopedVariable &) = delete;
  const char *name;
};

// Each case that involves the temporary file runs twice: with O_TMPFILE, as the file systems here
// allow, and with a temporary named from the start, as on a file system without it.
const bool temporaryKinds[] = {false, true};
const char *temporaryKind(bool named) { return named ? "named temporary" : "O_TMPFILE"; }
// The settings of the preloaded library that give a run that kind of temporary, and the others.
std::vector<std::string> interposedFor(bool named, std::vector<std::string> others = {}) {
  if (named) others.push_back("INTERPOSED_REFUSE=O_TMPFILE");
  return others;
}

std::optional<std::string> findProgram(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// What a shell command prints, or nothing when it fails.
std::optional<std::string> printed(const std::string &command) {
  std::FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string text;
  char piece[4096];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, pipe)) > 0;)
    text.append(piece, got);
  if (pclose(pipe) != 0) return std::nullopt;
  return text;
}

struct stat statusOf(const fs::path &path) {
  struct stat status = {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::vector<std::string> sortedEntries(const Scratch &scratch) {
  std::vector<std::string> names = scratch.entries();
  std::sort(names.begin(), names.end());
  return names;
}

// A file cut short after the module read it: the program's own output of the text around the
// sorted range then finds the file's bytes gone, in write() (EFAULT) or, reading them itself, by
// SIGBUS, with its output already open. Either way the run ends with the cut-short error, and the
// temporary file is removed, by the SIGBUS handler in the second case.
TEST(Sortlines, EndsWithAnErrorWhenTheInputIsCutShortAfterItWasRead) {
  for (const char *when : {"after-read", "after-write"})
    for (const bool named : temporaryKinds)
      for (const bool inPlace : {false, true}) {
        Scratch scratch;
        const fs::path file = scratch.path / "doc.txt", result = scratch.path / "sorted.txt";
        writeFile(file, unsortedLines(std::size_t{1} << 20));
        const ScopedVariable cut("SORT_CUT_FILE", file.c_str()), at("SORT_CUT_WHEN", when);
        const std::vector<std::string> output =
            inPlace ? std::vector<std::string>{"-i"} : std::vector<std::string>{"-o", result};
        std::vector<std::string> arguments{"--plugin", CUTTING_MODULE_PATH};
        arguments.insert(arguments.end(), output.begin(), output.end());
        arguments.push_back(file);
        const std::string label =
            std::string(when) + ", " + temporaryKind(named) + ", " + output[0];
        const Outcome run = runSortlines(arguments, "", {.interposed = interposedFor(named)});
        EXPECT_EQ(run.status, 1) << label;
        EXPECT_EQ(run.err, "sortlines: the input file was cut short while it was read\n") << label;
        EXPECT_EQ(scratch.entries(), std::vector<std::string>{"doc.txt"}) << label;
      }
}

// A file cut short while the program writes out the text after the sorted range from the file's
// own pages: write() finds them gone (EFAULT), which is the input's fault, not the output's.
TEST(Sortlines, EndsWithAnErrorWhenTheInputIsCutShortWhileWrittenOut) {
  Scratch scratch, io;
  const fs::path file = scratch.path / "doc.txt", result = scratch.path / "sorted.txt";
  const std::string original = unsortedLines(std::size_t{1} << 20);
  writeFile(file, original);
  const std::string firstHalf = "0:" + std::to_string(original.size() / 2);
  const pid_t child =
      startSortlines({"-s", firstHalf, "-o", result, file}, "/dev/null", io.path / "out",
                     io.path / "err", {.interposed = {"INTERPOSED_STOP_BEFORE=write"}});
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the run did not stop where the test asked";
  ASSERT_EQ(truncate(file.c_str(), 0), 0);
  kill(child, SIGCONT);
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(readFile(io.path / "err"),
            "sortlines: the input file was cut short while it was read\n");
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"doc.txt"});
}

// An ending signal while the result is written, or just before it is put in place: the original
// stays, no temporary file stays, and the run ends by that signal (status 128+N in a shell). The
// preloaded library stops the program at each point, so the signal lands there without any timing.
TEST(Sortlines, RemovesTheTemporaryFileWhenASignalEndsTheRun) {
  const std::string original = unsortedLines(std::size_t{4} << 20);
  // The sorted first half is to be written, the second half after it, when the run stops at
  // "write".
  const std::string selection = "0:" + std::to_string(original.size() / 2);
  for (const bool named : temporaryKinds)
    for (const std::string point : {"write", "rename"})
      for (const int number : {SIGHUP, SIGINT, SIGPIPE, SIGQUIT, SIGTERM, SIGALRM, SIGVTALRM,
                               SIGPROF, SIGXCPU, SIGXFSZ}) {
        Scratch scratch, io;
        const fs::path file = scratch.path / "doc.txt";
        writeFile(file, original);
        const std::string label =
            std::string(temporaryKind(named)) + ", at " + point + ", " + strsignal(number);
        const pid_t child = startSortlines(
            {"-s", selection, "-i", file}, "/dev/null", io.path / "out", io.path / "err",
            {.interposed = interposedFor(named, {"INTERPOSED_STOP_BEFORE=" + point})});
        int status = 0;
        waitpid(child, &status, WUNTRACED);
        if (!WIFSTOPPED(status)) {
          ADD_FAILURE() << label << ": the run did not stop where the test asked";
          continue;
        }
        // A temporary with a name is there for the signal to remove; O_TMPFILE's has none until
        // it is complete.
        const std::size_t named_ = named || point == "rename" ? 1 : 0;
        EXPECT_EQ(scratch.entries().size(), 1 + named_) << label;
        kill(child, number);
        kill(child, SIGCONT);
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << label;
        EXPECT_TRUE(readFile(file) == original) << label << ": the original changed";
        EXPECT_EQ(scratch.entries(), std::vector<std::string>{"doc.txt"}) << label;
      }
}

// The system call of a line of `strace -f`: "123 openat(...) = 3" gives "openat"; a line that is
// no whole call ("<... resumed>", "+++ exited") gives nothing.
std::string calledIn(const std::string &line) {
  std::size_t start = line.find_first_not_of("0123456789 ");
  if (start == std::string::npos) return "";
  const std::size_t open = line.find('(', start);
  if (open == std::string::npos || line.find(" = ", open) == std::string::npos) return "";
  const std::string name = line.substr(start, open - start);
  const bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  return word ? name : "";
}

// The mode a call that creates a file asks for: the last argument of an open with O_CREAT or
// O_TMPFILE, "..., 0600) = 5" (strace may pad before the " = ").
std::optional<unsigned long> createdMode(const std::string &line) {
  if (line.find("O_CREAT") == std::string::npos && line.find("O_TMPFILE") == std::string::npos)
    return std::nullopt;
  const std::size_t result = line.rfind(" = ");
  const std::size_t end = result == std::string::npos ? result : line.rfind(')', result);
  const std::size_t start = end == std::string::npos ? end : line.rfind(", ", end);
  if (start == std::string::npos) return std::nullopt;
  return std::stoul(line.substr(start + 2, end - start - 2), nullptr, 8);
}

// Root replacing a file in a directory another user can write: a change of the temporary's
// metadata made by its path could be aimed at any other file by swapping the temporary for a
// link, and a temporary wider than 0600 can be read while it is written. The system calls show
// both, and that the file is flushed before the rename and the directory after it.
TEST(Sortlines, ChangesTheTemporaryOnlyThroughItsDescriptor) {
  const std::optional<std::string> strace = findProgram("strace");
  if (!strace) GTEST_SKIP() << "strace is not installed (scripts/packages/build.txt lists it)";
  for (const bool named : temporaryKinds) {
    Scratch scratch, io;
    const fs::path file = scratch.path / "doc.txt", trace = io.path / "trace";
    writeFile(file, "b\na\n");
    fs::permissions(file, fs::perms(0640));
    // LeakSanitizer cannot run under a tracer; every other run of the sanitizer build checks
    // for leaks.
    const Outcome run = runSortlines(
        {"-f", "-o", trace, "-e", "trace=%file,fchmod,fchown,fsync,fdatasync", "-E",
         "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0", SORTLINES_PATH, "-i", file},
        "", {.program = strace->c_str(), .interposed = interposedFor(named)});
    const std::string label = temporaryKind(named);
    ASSERT_EQ(run.status, 0) << label << ": " << run.err;
    EXPECT_EQ(readFile(file), "a\nb\n") << label;
    std::istringstream lines(readFile(trace));
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) {
      const std::string name = calledIn(line);
      if (name.empty()) continue;
      calls.push_back(name);
      for (const char *byPath : {"chmod", "chown", "lchown", "fchmodat", "fchownat", "fchmodat2"})
        EXPECT_NE(name, byPath) << label << ": changed by path: " << line;
      if (const std::optional<unsigned long> mode = createdMode(line)) {
        EXPECT_EQ(*mode & 077, 0u) << label << ": made wider than 0600: " << line;
      }
    }
    const auto renamed = std::find_if(calls.begin(), calls.end(), [](const std::string &name) {
      return name.rfind("rename", 0) == 0;
    });
    ASSERT_NE(renamed, calls.end()) << label << ": no rename in the trace";
    EXPECT_NE(std::find(calls.begin(), renamed, "fsync"), renamed)
        << label << ": the file is not flushed before the rename";
    EXPECT_NE(std::find(renamed, calls.end(), "fsync"), calls.end())
        << label << ": the directory is not flushed after the rename";
  }
}

// Another user who can write the directory swaps the temporary, stopped just before its rename, for
// a link to a file of root's: that file keeps its mode and content (everything was set through the
// descriptor already), and the run does not report success for a result that is not in place.
TEST(Sortlines, ReportsATemporarySwappedBeforeItsRename) {
  for (const bool named : temporaryKinds) {
    Scratch scratch, io;
    const fs::path file = scratch.path / "doc.txt", victim = io.path / "victim.txt";
    writeFile(file, "b\na\n");
    ASSERT_EQ(chmod(file.c_str(), 06777), 0);
    writeFile(victim, "x\n");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    const pid_t child =
        startSortlines({"-i", file}, "/dev/null", io.path / "out", io.path / "err",
                       {.interposed = interposedFor(named, {"INTERPOSED_STOP_BEFORE=rename"})});
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) {
      ADD_FAILURE() << temporaryKind(named) << ": the run did not stop where the test asked";
      continue;
    }
    for (const std::string &name : scratch.entries()) {
      if (name == "doc.txt") continue;
      fs::remove(scratch.path / name);
      fs::create_symlink(victim, scratch.path / name);
    }
    kill(child, SIGCONT);
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << temporaryKind(named);
    EXPECT_EQ(readFile(io.path / "err"),
              "sortlines: " + file.string() +
                  ": cannot write: changed by another program meanwhile\n")
        << temporaryKind(named);
    EXPECT_EQ(statusOf(victim).st_mode & 07777, 0600u) << temporaryKind(named);
    EXPECT_EQ(readFile(victim), "x\n") << temporaryKind(named);
  }
}

uid_t nobodyUser() { return getpwnam("nobody")->pw_uid; }
gid_t nobodyGroup() { return getpwnam("nobody")->pw_gid; }

// Root replacing another user's file keeps its owner, group, mode (set-id bits too), access list
// and attributes. A user who cannot give the result the original's owner or group does not give
// it the set-id bits either, as `cp -p` and `install` do not.
TEST(Sortlines, KeepsTheOwnerGroupModeAccessListAndAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  const struct {
    mode_t mode;
    bool asNobody; // the file is root's, replaced by nobody
    mode_t expected;
  } cases[] = {
      {0600, false, 0600}, {0755, false, 0755}, {02755, false, 02755}, {06755, false, 06755},
      {0644, true, 0644},  {02755, true, 0755}, {04755, true, 0755},   {06755, true, 0755},
  };
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path file = scratch.path / "doc.txt";
    writeFile(file, "b\na\n");
    const uid_t owner = c.asNobody ? 0 : nobodyUser();
    const gid_t group = c.asNobody ? 0 : nobodyGroup();
    ASSERT_EQ(chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    if (c.asNobody) {
      ASSERT_EQ(chown(scratch.path.c_str(), nobodyUser(), nobodyGroup()), 0);
    }
    const std::string label = std::to_string(c.mode) + (c.asNobody ? " as nobody" : " as root");
    const Outcome run = runSortlines({"-i", file}, "", {.unprivileged = c.asNobody});
    ASSERT_EQ(run.status, 0) << label << ": " << run.err;
    EXPECT_EQ(readFile(file), "a\nb\n") << label;
    const struct stat status = statusOf(file);
    EXPECT_EQ(status.st_uid, c.asNobody ? nobodyUser() : owner) << label;
    EXPECT_EQ(status.st_gid, c.asNobody ? nobodyGroup() : group) << label;
    EXPECT_EQ(status.st_mode & 07777, c.expected) << label;
  }

  Scratch scratch;
  const fs::path file = scratch.path / "doc.txt";
  writeFile(file, "b\na\n");
  ASSERT_EQ(chown(file.c_str(), nobodyUser(), nobodyGroup()), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  if (setxattr(file.c_str(), "user.origin", "kept", 4, 0) != 0)
    GTEST_SKIP() << "the file system of " << scratch.path << " takes no user attributes";
  const std::optional<std::string> setfacl = findProgram("setfacl");
  if (!setfacl) GTEST_SKIP() << "setfacl is not installed (scripts/packages/build.txt lists it)";
  // The mask grants the group more than the mode's group bits showed: a lost list shows.
  ASSERT_TRUE(printed(*setfacl + " -m u:1000:r,m::rw " + file.string()));
  const std::optional<std::string> before = printed("getfacl -c -n " + file.string());
  ASSERT_TRUE(before && before->find("user:1000:r--") != std::string::npos) << before.value_or("");
  const Outcome run = runSortlines({"-i", file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(printed("getfacl -c -n " + file.string()), before);
  char value[16] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.origin", value, sizeof value), 4);
  EXPECT_STREQ(value, "kept");
}

// -i and -o on a link replace the file it names and keep the link; a dangling link given to -o
// gets the file it names, as GNU sort does.
TEST(Sortlines, WritesThroughLinks) {
  const struct {
    const char *name;
    bool targetExists;
    bool inPlace;
  } cases[] = {{"-i", true, true}, {"-o", true, false}, {"-o, dangling", false, false}};
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path input = scratch.path / "in.txt", target = scratch.path / "target.txt",
                   link = scratch.path / "link.txt";
    writeFile(c.inPlace ? target : input, "b\na\n");
    if (c.targetExists && !c.inPlace) writeFile(target, "old\n");
    fs::create_symlink("target.txt", link);
    const Outcome run = runSortlines(c.inPlace ? std::vector<std::string>{"-i", link}
                                               : std::vector<std::string>{"-o", link, input});
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    EXPECT_EQ(readFile(target), "a\nb\n") << c.name;
    const std::vector<std::string> expected =
        c.inPlace ? std::vector<std::string>{"link.txt", "target.txt"}
                  : std::vector<std::string>{"in.txt", "link.txt", "target.txt"};
    EXPECT_EQ(sortedEntries(scratch), expected) << c.name;
  }
}

// A new file gets the mode any new file gets, 0666 less the umask, not the temporary's 0600.
TEST(Sortlines, GivesANewFileTheModeOfAnyNewFile) {
  for (const mode_t mask : {022, 077, 002}) {
    Scratch scratch;
    const fs::path result = scratch.path / "new.txt";
    const mode_t previous = umask(mask);
    const Outcome run = runSortlines({"-o", result}, "b\na\n");
    umask(previous);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(statusOf(result).st_mode & 07777, 0666 & ~mask) << "umask " << mask;
  }
}

// fs.protected_symlinks switched on for one test and put back as it was.
struct ProtectedSymlinks {
  static constexpr const char *setting = "/proc/sys/fs/protected_symlinks";
  ProtectedSymlinks() : previous(readFile(setting)) {
    std::ofstream(setting) << "1\n";
    on = readFile(setting) == "1\n";
  }
  ~ProtectedSymlinks() {
    if (!previous.empty()) std::ofstream(setting) << previous;
  }
  std::string previous;
  bool on = false;
};

// With fs.protected_symlinks on, root does not follow another user's link in a sticky directory
// that neither owns, as an attacker would have it follow one to a file of root's choosing: -o and
// -i through it are refused, and the file it names stays as it was. sortlines walks the links
// itself, so this holds only because the kernel's own lookup must agree with the walk.
TEST(Sortlines, FollowsALinkOnlyWhereTheKernelWould) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own a link as another user";
  const ProtectedSymlinks protection;
  if (!protection.on) GTEST_SKIP() << "fs.protected_symlinks cannot be switched on here";
  for (const bool inPlace : {false, true}) {
    Scratch scratch;
    const fs::path shared = scratch.path / "shared", victim = scratch.path / "victim.txt",
                   input = scratch.path / "in.txt", link = shared / "link.txt";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    writeFile(victim, "x\ny\nb\n");
    writeFile(input, "b\na\n");
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), nobodyUser(), nobodyGroup()), 0);
    const Outcome run = runSortlines(inPlace ? std::vector<std::string>{"-i", link}
                                             : std::vector<std::string>{"-o", link, input});
    const std::string label = inPlace ? "-i" : "-o";
    EXPECT_EQ(run.status, 1) << label;
    EXPECT_EQ(run.err,
              "sortlines: " + link.string() +
                  (inPlace ? ": permission denied\n" : ": cannot write: permission denied\n"))
        << label;
    EXPECT_EQ(readFile(victim), "x\ny\nb\n") << label;
    EXPECT_EQ(sortedEntries(scratch), (std::vector<std::string>{"in.txt", "shared", "victim.txt"}))
        << label;
  }
}

// What -i cannot replace is refused by its kind, before it is read: a FIFO's data would be gone,
// and the run would wait for its writer. The guard ends a run that waits anyway.
TEST(Sortlines, RefusesAFifoOrSocketBeforeReadingIt) {
  Scratch scratch;
  const fs::path fifo = scratch.path / "fifo", socketPath = scratch.path / "socket";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  const ErrorCase cases[] = {
      {{"-i", fifo}, "", 1, "cannot sort in place: " + fifo.string() + " is not a regular file"},
      {{"-i", socketPath},
       "",
       1,
       "cannot sort in place: " + socketPath.string() + " is not a regular file"},
      {{socketPath}, "", 1, socketPath.string() + ": is a socket"},
  };
  for (const ErrorCase &c : cases) {
    const Outcome run = runSortlines(c.arguments, c.input, {.hangGuardSeconds = 60});
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_EQ(run.err, "sortlines: " + c.message + "\n");
  }
  close(listener);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// What is not a regular file is written as it is: a FIFO stays a FIFO and its reader gets the
// result; /dev/stdout, when the shell sent standard output to a file, writes that very file rather
// than renaming a new one over it, which would leave the shell writing to a file with no name.
TEST(Sortlines, WritesDirectlyToWhatIsNotARegularFile) {
  Scratch scratch, io;
  const fs::path fifo = scratch.path / "fifo", out = io.path / "out";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open before the program, without waiting for a writer; the short result fits in the pipe.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Outcome toFifo = runSortlines({"-o", fifo}, "b\na\n", {.hangGuardSeconds = 60});
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 4);
  EXPECT_STREQ(got, "a\nb\n");
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // Also through a relative link in another folder, which names a link beside it, not one in the
  // working folder.
  fs::create_directory(scratch.path / "links");
  fs::create_symlink("/dev/stdout", scratch.path / "links" / "stdout");
  fs::create_symlink("stdout", scratch.path / "links" / "out");
  for (const std::string &name :
       {std::string("/dev/stdout"), (scratch.path / "links/out").string()}) {
    writeFile(out, "");
    const ino_t shellFile = statusOf(out).st_ino;
    writeFile(io.path / "in", "b\na\n");
    const pid_t child = startSortlines({"-o", name}, io.path / "in", out, io.path / "err");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": " << readFile(io.path / "err");
    EXPECT_EQ(statusOf(out).st_ino, shellFile) << name << ": the shell's file was renamed over";
    EXPECT_EQ(readFile(out), "a\nb\n") << name;
    EXPECT_EQ(sortedEntries(io), (std::vector<std::string>{"err", "in", "out"})) << name;
  }
}

// A file whose name is as long as the file system allows (255 bytes here): the temporary beside it
// gets a shorter copy of the name, never a shorter random part.
TEST(Sortlines, ReplacesAFileWithTheLongestNameAllowed) {
  for (const bool named : temporaryKinds) {
    for (const std::size_t length : {std::size_t{250}, std::size_t{255}}) {
      Scratch scratch;
      const std::string name(length, 'n');
      const fs::path file = scratch.path / name;
      writeFile(file, "b\na\n");
      const Outcome run = runSortlines({"-i", file}, "", {.interposed = interposedFor(named)});
      EXPECT_EQ(run.status, 0) << temporaryKind(named) << ", " << length << ": " << run.err;
      EXPECT_EQ(readFile(file), "a\nb\n") << temporaryKind(named) << ", " << length;
      EXPECT_EQ(scratch.entries(), std::vector<std::string>{name});
    }
  }
}

// Nothing over 2147483647 bytes can be sorted. A regular file is refused by its size, before a
// byte is mapped or read, so a 3 GB file costs no memory: the address-space limit shows that none
// of it is read, and a stop before any mapping of a file that none of it is mapped (a mapping the
// limit refuses would fail without a word). A device with no end is read to one byte past the
// bound and no further.
TEST(Sortlines, RefusesAnInputLargerThanTheEditControlHolds) {
  Scratch scratch;
  const fs::path sparse = scratch.path / "sparse";
  writeFile(sparse, "");
  fs::resize_file(sparse, std::uintmax_t{3} << 30);
  const std::string bound = "too large: an edit control holds at most 2147483647 bytes";
  const rlim_t noLimit = RLIM_INFINITY;
  const struct {
    std::vector<std::string> arguments;
    rlim_t addressSpace;
    std::string message;
  } cases[] = {
      {{sparse}, rlim_t{1} << 30, sparse.string() + ": " + bound},
      {{"-i", sparse}, rlim_t{1} << 30, sparse.string() + ": " + bound},
      // Room for the bound and one copy while the buffer grows to it, not for doubling past it.
      {{"/dev/zero"}, rlim_t{9} << 29, "/dev/zero: " + bound},
  };
  for (const auto &c : cases) {
    const Outcome run =
        runSortlines(c.arguments, "",
                     {.addressSpace = underAddressSanitizer ? noLimit : c.addressSpace,
                      .interposed = {"INTERPOSED_STOP_BEFORE=mmap"}});
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, "sortlines: " + c.message + "\n");
    EXPECT_EQ(run.out, "") << c.message;
  }
  EXPECT_EQ(fs::file_size(sparse), std::uintmax_t{3} << 30);
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"sparse"});
}

// Runs `script` under /bin/sh, for the shell's redirections, with $0 the program and $1.. the
// given words.
Outcome runInShell(const std::string &script, const std::vector<std::string> &words) {
  std::vector<std::string> arguments{"-c", script, SORTLINES_PATH};
  arguments.insert(arguments.end(), words.begin(), words.end());
  return runSortlines(arguments, "", {.program = "/bin/sh"});
}

// The output is the input, however the two are named: the input is never cut short or written
// over while it is still read, and the file ends holding the very result the program writes for a
// copy of it. A selection leaves text around the sorted lines, which is written from the input
// after the sorted lines are; a result with CR LF where the input had LF is longer than the input.
// The shell's redirection of the output is written where it is, however many links (up to the
// kernel's 40) lead to it; a file named otherwise is replaced by a new one under its name.
TEST(Sortlines, WritesOverItsOwnInputOnlyWhatItReadBefore) {
  const std::string lines = unsortedLines(std::size_t{64} << 10);
  std::string growing = "b\r\na\n";
  for (int i = 9999; i > 0; --i) growing += "line " + std::to_string(i) + "\r\n";
  const struct {
    const char *name;
    const std::string &document;
    const char *selection;
    const char *script;    // $1 the file, $2 the selection
    bool replaced = false; // by a new file of its name, else written where it is
    bool refused = false;  // the kernel cannot open the output's name: f stays as it was
  } cases[] = {
      {"-i /dev/stdin < f", lines, "12:21", R"(exec "$0" -s "$2" -i /dev/stdin < "$1")", true},
      {"-i /proc/self/fd/3 3< f", lines, "12:21", R"(exec "$0" -s "$2" -i /proc/self/fd/3 3< "$1")",
       true},
      {"f -o /dev/stdout >> f", lines, "12:21", R"(exec "$0" -s "$2" "$1" -o /dev/stdout >> "$1")"},
      {"f -o /proc/self/fd/1 1<> f", lines, "12:21",
       R"(exec "$0" -s "$2" "$1" -o /proc/self/fd/1 1<> "$1")"},
      // The input, read into memory, lets its descriptor go: the look for /proc then gets 0.
      {"f -o /dev/stdout 1<> f, standard input closed", lines, "12:21",
       R"(exec "$0" -s "$2" "$1" -o /dev/stdout 1<> "$1" 0<&-)"},
      {"f -o a link to /dev/fd/1, 1<> f", lines, "12:21",
       R"(ln -s /dev/fd/1 "$1.out" && exec "$0" -s "$2" "$1" -o "$1.out" 1<> "$1")"},
      {"f -o a relative link, in another folder, to a link to /dev/fd/1, 1<> f", lines, "12:21",
       R"(mkdir "$1.d" && ln -s /dev/fd/1 "$1.d/fd" && ln -s fd "$1.d/out" &&)"
       R"( exec "$0" -s "$2" "$1" -o "$1.d/out" 1<> "$1")"},
      // The kernel's most: 39 links, then the descriptor's own link in /proc, reached through no
      // other link (the shell's $$ is the program's, which exec keeps). One more is too many.
      {"f -o 39 links to /proc/PID/fd/1, 1<> f", lines, "12:21",
       R"(t=/proc/$$/fd/1 && i=39 && while [ $i -gt 0 ]; do ln -s "$t" "$1.$i" && t="$1.$i" &&)"
       R"( i=$((i - 1)); done && exec "$0" -s "$2" "$1" -o "$t" 1<> "$1")"},
      {"f -o 40 links to /proc/PID/fd/1, 1<> f", lines, "12:21",
       R"(t=/proc/$$/fd/1 && i=40 && while [ $i -gt 0 ]; do ln -s "$t" "$1.$i" && t="$1.$i" &&)"
       R"( i=$((i - 1)); done && exec "$0" -s "$2" "$1" -o "$t" 1<> "$1")",
       false, true},
      {"f 1<> f", lines, "12:21", R"(exec "$0" -s "$2" "$1" 1<> "$1")"},
      {"f 1<> f, the result longer", growing, "0:4", R"(exec "$0" -s "$2" "$1" 1<> "$1")"},
      {"f -o f", lines, "12:21", R"(exec "$0" -s "$2" "$1" -o "$1")", true},
      {"a hard link to f -o f", lines, "12:21",
       R"(ln "$1" "$1.link" && exec "$0" -s "$2" "$1.link" -o "$1")", true},
      {"f -o a link to f", lines, "12:21",
       R"(ln -s "$1" "$1.link" && exec "$0" -s "$2" "$1" -o "$1.link")", true},
  };
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path file = scratch.path / "doc.txt", copy = scratch.path / "copy.txt";
    writeFile(copy, c.document);
    const Outcome expected = runSortlines({"-s", c.selection, copy});
    ASSERT_EQ(expected.status, 0) << c.name << ": " << expected.err;
    if (&c.document == &growing) {
      ASSERT_GT(expected.out.size(), c.document.size()) << c.name << ": the result must be longer";
    }
    writeFile(file, c.document);
    const ino_t before = statusOf(file).st_ino;
    const Outcome run = runInShell(c.script, {file, c.selection});
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.err,
                "sortlines: " + file.string() + ".1: cannot write: " + std::strerror(ELOOP) + "\n")
          << c.name;
      EXPECT_TRUE(readFile(file) == c.document) << c.name << ": written";
      EXPECT_EQ(statusOf(file).st_ino, before) << c.name;
      continue;
    }
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.name;
    const std::string written = readFile(file);
    EXPECT_EQ(written.size(), expected.out.size()) << c.name;
    EXPECT_TRUE(written == expected.out) << c.name << ": not the result of sorting a copy";
    EXPECT_EQ(statusOf(file).st_ino != before, c.replaced) << c.name;
  }
}

// A mapped input that another program cuts short (inside its last page, which then reads as
// zeros with no fault) or extends, while the module reads it or after the module read it and
// before the result is written or put in place, gives no result: exit 1, nothing replaced, no
// file made, and nothing on standard output while nothing was written yet. A file of one byte,
// the least there is to map, is watched as closely, and so is an input that -o names through a
// link: that is replaced, not written over, so the input is not copied away from the watch.
TEST(Sortlines, GivesNoResultFromAnInputThatChangedWhileItWasRead) {
  const std::string document = unsortedLines((std::size_t{1} << 20) + 3000);
  const std::size_t lastPage = document.size() / 4096 * 4096;
  ASSERT_GT(document.size() - lastPage, 1000u) << "the cut must fall inside the last page";
  const std::string inside = std::to_string(lastPage + 1000);
  const std::string longer = std::to_string(document.size() + 100);
  const std::string oneByte = "x", pastOneByte = "101";
  const std::string cutShort = "the input file was cut short while it was read";
  const struct {
    const char *when;
    const std::string &document;
    const std::string &cutTo;
    bool toStandardOutput; // else -o, -i and -o through a link to the input
    const char *message;   // after the file's name, or the message whole when null
  } cases[] = {
      {"before-read", document, inside, false, nullptr},
      {"after-read", document, inside, false, nullptr},
      {"after-write", document, inside, false, nullptr},
      {"before-read", document, inside, true, nullptr},
      {"after-read", document, inside, true, nullptr},
      {"before-read", document, longer, false, "changed"},
      {"after-read", document, longer, false, "changed"},
      {"after-write", document, longer, false, "changed"},
      {"after-read", document, longer, true, "changed"},
      {"after-read", oneByte, pastOneByte, false, "changed"},
  };
  for (const auto &c : cases) {
    const std::vector<std::vector<std::string>> outputs =
        c.toStandardOutput ? std::vector<std::vector<std::string>>{{}}
                           : std::vector<std::vector<std::string>>{
                                 {"-o", "sorted.txt"}, {"-i"}, {"-o", "link.txt"}};
    for (const std::vector<std::string> &output : outputs) {
      Scratch scratch;
      const fs::path file = scratch.path / "doc.txt";
      writeFile(file, c.document);
      fs::create_symlink("doc.txt", scratch.path / "link.txt");
      const ScopedVariable cut("SORT_CUT_FILE", file.c_str()), at("SORT_CUT_WHEN", c.when),
          to("SORT_CUT_TO", c.cutTo.c_str());
      std::vector<std::string> arguments{"--plugin", CUTTING_MODULE_PATH};
      for (const std::string &word : output)
        arguments.push_back(word[0] == '-' ? word : (scratch.path / word).string());
      std::string shown = output.empty() ? "standard output" : output[0];
      if (output.size() > 1) shown += " " + output[1];
      arguments.push_back(file);
      const std::string label = std::string(c.when) + ", " + std::to_string(c.document.size()) +
                                " bytes to " + c.cutTo + ", " + shown;
      const Outcome run = runSortlines(arguments);
      EXPECT_EQ(run.status, 1) << label;
      const std::string message =
          c.message ? file.string() + ": changed while it was read" : cutShort;
      EXPECT_EQ(run.err, "sortlines: " + message + "\n") << label;
      EXPECT_EQ(run.out, "") << label;
      EXPECT_EQ(sortedEntries(scratch), (std::vector<std::string>{"doc.txt", "link.txt"})) << label;
    }
  }
}

// Without /proc (a chroot, a container) the program cannot find its own folder; it must not take
// the working directory for it, where whoever can write there plants a module of that name. It
// refuses, naming --plugin, which then works as anywhere.
TEST(Sortlines, RefusesToGuessItsFolderWithoutProc) {
  if (underAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reads /proc/self/maps before the program starts";
  const std::optional<std::string> unshare = findProgram("unshare");
  if (!unshare) GTEST_SKIP() << "unshare is not installed";
  if (!printed(*unshare + " --mount --fork mount -t tmpfs none /proc"))
    GTEST_SKIP() << "no mount namespace may be made here, to run without /proc";
  const std::string plugin = SORT_PLUGIN_PATH;
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"doc.txt"},
       2,
       "",
       "sortlines: cannot find the folder of this program; name the module with --plugin "
       "FILE\n"},
      {{"--plugin", plugin, "doc.txt"}, 0, "a\nb\n", ""},
  };
  for (const auto &c : cases) {
    Scratch scratch;
    writeFile(scratch.path / "doc.txt", "b\na\n");
    fs::copy_file(PLANTED_MODULE_PATH, scratch.path / fs::path(plugin).filename());
    std::vector<std::string> arguments{
        "--mount",
        "--fork",
        "/bin/sh",
        "-c",
        R"(mount -t tmpfs none /proc && cd "$1" && shift && exec "$0" "$@")",
        SORTLINES_PATH,
        scratch.path};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome run = runSortlines(arguments, "", {.program = unshare->c_str()});
    EXPECT_EQ(run.status, c.status) << c.arguments[0] << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.arguments[0];
    EXPECT_EQ(run.err, c.err) << c.arguments[0];
    EXPECT_FALSE(fs::exists(scratch.path / "planted-module-ran")) << c.arguments[0];
  }
}

// A name that holds a control character is quoted as the GNU tools quote it for a shell, so that
// each message stays one line and no name forges a message of its own or moves the cursor; other
// names are shown as they are. The quoted forms are those `ls --quoting-style=shell-escape` prints.
TEST(Sortlines, QuotesANameWithControlCharactersInItsMessage) {
  const ErrorCase cases[] = {
      {{"a\nb"}, "", 1, R"('a'$'\n''b': no such file)"},
      {{"\nb"}, "", 1, R"(''$'\n''b': no such file)"},
      {{"a\n"}, "", 1, R"('a'$'\n': no such file)"},
      {{"\r"}, "", 1, R"(''$'\r': no such file)"},
      {{"tab\there"}, "", 1, R"('tab'$'\t''here': no such file)"},
      {{"\x01\x02"}, "", 1, R"(''$'\001\002': no such file)"},
      {{"a\x1b[31mb"}, "", 1, R"('a'$'\033''[31mb': no such file)"},
      {{"a\x7f"
        "b"},
       "",
       1,
       R"('a'$'\177''b': no such file)"},
      {{"it's\nx"}, "", 1, R"('it'\''s'$'\n''x': no such file)"},
      {{"it's plain"}, "", 1, "it's plain: no such file"},
      {{"-o", "missing/a\nb"}, "a\n", 1, R"('missing/a'$'\n''b': cannot write: no such file)"},
      {{"-s", "1\n2"}, "a\n", 2, R"(--select '1'$'\n''2': not two numbers A:B)"},
      {{"a\nb", "c"}, "", 2, R"(more than one FILE: 'a'$'\n''b' and c)"},
      {{"--x\ny"}, "", 2, R"(unknown option '--x'$'\n''y')"},
      {{"-d\n"}, "", 2, R"(unknown option '-'$'\n')"},
      {{"--plugin", "no\nmodule"},
       "a\n",
       1,
       R"(--plugin 'no'$'\n''module': cannot be loaded as a library)"},
  };
  for (const ErrorCase &c : cases) {
    const Outcome run = runSortlines(c.arguments, c.input);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_EQ(run.err, "sortlines: " + c.message + "\n");
    EXPECT_EQ(run.out, "") << c.message;
  }
}

// -i replaces regular files only: a device would be written over where it lies (a disk's blocks,
// a terminal). The device here is a private node of a number no driver answers, so that nothing
// real is at stake if the refusal fails; it must stay a device, not become a file put in its place.
TEST(Sortlines, RefusesToReplaceADevice) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a device node";
  Scratch scratch;
  const fs::path device = scratch.path / "device";
  if (mknod(device.c_str(), S_IFCHR | 0600, makedev(60, 255)) != 0)
    GTEST_SKIP() << "no device node can be made in " << scratch.path;
  const Outcome run = runSortlines({"-i", device}, "", {.hangGuardSeconds = 60});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "sortlines: cannot sort in place: " + device.string() + " is not a regular file\n");
  EXPECT_TRUE(S_ISCHR(statusOf(device).st_mode));
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"device"});
}

// The name given to -i (or to -o, naming the input) is taken by another file after the input was
// read, as another user who can write the directory might do: the result takes the place of
// neither, and that file stays as it was. The input's change time tells: losing a name changes it.
TEST(Sortlines, ReplacesNothingWhenTheInputsNameWasTakenMeanwhile) {
  const struct {
    const char *name;
    bool inPlace;
  } cases[] = {{"-i", true}, {"-o naming the input", false}};
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path file = scratch.path / "doc.txt", other = scratch.path / "other.txt";
    writeFile(file, "b\na\n");
    writeFile(other, "other\n");
    const ScopedVariable cut("SORT_CUT_FILE", file.c_str()), at("SORT_CUT_WHEN", "swap"),
        swap("SORT_SWAP_FILE", other.c_str());
    std::vector<std::string> arguments{"--plugin", CUTTING_MODULE_PATH};
    if (c.inPlace)
      arguments.push_back("-i");
    else
      arguments.insert(arguments.end(), {"-o", file});
    arguments.push_back(file);
    const Outcome run = runSortlines(arguments);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, "sortlines: " + file.string() + ": changed while it was read\n") << c.name;
    EXPECT_EQ(readFile(file), "other\n") << c.name;
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"doc.txt"}) << c.name;
  }
}

} // namespace
