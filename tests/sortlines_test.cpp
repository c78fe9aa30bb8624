// The built sortlines program end to end: options, selections, line endings, the menu listing,
// every error with its exit status and message, and files replaced whole or not at all.
#include "testsupport/sort_reference.h"
#include "testsupport/visible_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
};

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

// Runs the program with `input` on standard input, within `limits`.
Outcome runSortlines(const std::vector<std::string> &arguments, const std::string &input = "",
                     const ChildLimits &limits = {}) {
  Scratch io;
  const fs::path in = io.path / "in", out = io.path / "out", err = io.path / "err";
  writeFile(in, input);
  const pid_t child = fork();
  if (child == 0) {
    const int descriptors[] = {open(in.c_str(), O_RDONLY),
                               open(out.c_str(), O_WRONLY | O_CREAT, 0600),
                               open(err.c_str(), O_WRONLY | O_CREAT, 0600)};
    for (int i = 0; i < 3; ++i) dup2(descriptors[i], i);
    limitResource(RLIMIT_FSIZE, limits.fileSize);
    if (limits.fileSize != RLIM_INFINITY) signal(SIGXFSZ, SIG_IGN);
    limitResource(RLIMIT_AS, limits.addressSpace);
    if (limits.unprivileged) dropPrivileges();
    std::vector<char *> argv{const_cast<char *>(SORTLINES_PATH)};
    for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(SORTLINES_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

struct SortCase {
  const char *name;
  std::vector<std::string> arguments;
  std::string input;
  std::string expected;
};

const SortCase sortCases[] = {
    {"ascending without options", {}, "b\na\nc\n", "a\nb\nc\n"},
    {"-d", {"-d"}, "b\na\nc\n", "c\nb\na\n"},
    {"--descending", {"--descending"}, "b\na\nc\n", "c\nb\na\n"},
    {"case ignored", {}, "b\nB\na\nA\n", "a\nA\nb\nB\n"},
    {"-c", {"-c"}, "b\nB\na\nA\n", "A\nB\na\nb\n"},
    {"--case-sensitive", {"--case-sensitive"}, "b\nB\na\nA\n", "A\nB\na\nb\n"},
    {"-k from the caret", {"-k", "-s", "1:1"}, "c1\nb3\na2\n", "c1\na2\nb3\n"},
    {"--from-column with --select=",
     {"--from-column", "--select=1:1"},
     "c1\nb3\na2\n",
     "c1\na2\nb3\n"},
    {"bundled letters and an attached value", {"-dks1:1"}, "c1\nb3\na2\n", "b3\na2\nc1\n"},
    {"--tab-width for the column",
     {"-k", "--tab-width", "2", "-s", "2:2"},
     "1\tzb\n2\tya\n3\txc\n",
     "3\txc\n2\tya\n1\tzb\n"},
    {"the default tab width",
     {"-k", "-d", "-s", "2:2"},
     "1\tzb\n2\tya\n3\txc\n",
     "3\txc\n2\tya\n1\tzb\n"},
    {"selection ending at a line's first position",
     {"-s", "2:6"},
     "d\nc\nb\na\ne\n",
     "d\na\nb\nc\ne\n"},
    {"backward selection", {"-s", "6:3"}, "d\nc\nb\na\ne\n", "d\na\nb\nc\ne\n"},
    {"selection inside one line", {"-s", "2:3"}, "d\nc\nb\n", "d\nc\nb\n"},
    {"CR LF", {}, "b\r\nc\r\na\r\n", "a\r\nb\r\nc\r\n"},
    {"CR", {}, "b\rc\ra\r", "a\rb\rc\r"},
    {"mixed line ends", {}, "b\r\nc\na\r\n", "a\r\nb\r\nc\r\n"},
    {"zero bytes", {}, "b\0z\na\0y\n"s, "a\0y\nb\0z\n"s},
    {"blank lines stay", {}, "b\n\na\n", "\na\nb\n"},
    {"no final line end", {}, "b\na", "a\nb\n"},
    {"empty input", {}, "", ""},
    {"standard input named -", {"-"}, "b\na\n", "a\nb\n"},
    {"options after the end of options", {"--", "-"}, "b\na\n", "a\nb\n"},
};

TEST(Sortlines, SortsStandardInput) {
  for (const SortCase &c : sortCases) {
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
  };
  for (const ErrorCase &c : cases) {
    const Outcome run = runSortlines(c.arguments, c.input);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_EQ(run.err, "sortlines: " + c.message + "\n");
    EXPECT_EQ(run.out, "") << c.message;
  }
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{});
}

TEST(Sortlines, ReportsAFileItMayNotRead) {
  Scratch scratch;
  const fs::path file = scratch.path / "secret.txt";
  writeFile(file, "b\na\n");
  fs::permissions(file, fs::perms::none);
  const Outcome run = runSortlines({file}, "", {.unprivileged = true});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "sortlines: " + file.string() + ": permission denied\n");
}

// AddressSanitizer reserves terabytes of address space at start, so under it no address-space limit
// leaves a program room to run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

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
  } paths[] = {{"standard output", {file}}, {"-o", {"-o", result, file}}, {"-i", {"-i", file}}};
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

TEST(Sortlines, AnswersHelpAndVersion) {
  const Outcome help = runSortlines({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: sortlines [OPTIONS] [FILE]"), std::string::npos);
  const Outcome version = runSortlines({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "sortlines " SORT_VERSION "\n");
}

} // namespace
