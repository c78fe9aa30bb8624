// How the built sortlines finds, holds and replaces files when others change them: the file read
// is the file replaced, whatever is renamed over its name meanwhile; -i replaces regular files
// only; the input is let go before the result takes its place; access lists come out as the
// trusted tools give them; nothing is taken from /proc; an ending signal leaves no temporary. The
// program is stopped or refused from outside it, by a preloaded library
// (testsupport/interposed_file_calls.cpp), so what runs is what ships. The file code is also
// called directly, built with the C++ library's checks on.
#include "hosts/editcontrol/edit_messages.h"
#include "hosts/sortlines/file_io.h"
#include "hosts/sortlines/replacement.h"
#include "hosts/sortlines/saving_control.h"
#include "tests/address_sanitizer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own for each case, removed afterwards.
struct Scratch {
  Scratch() : path(fs::temp_directory_path() / uniqueName()) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
  static std::string uniqueName() {
    static int made = 0;
    return "sortlines-files-" + std::to_string(getpid()) + "-" + std::to_string(++made);
  }
  std::vector<std::string> entries(const fs::path &folder) const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> entries() const { return entries(path); }
  fs::path path;
};

using Names = std::vector<std::string>;

// How a run is started: the preloaded library's settings, the signals it starts with ignored
// (as under nohup), a program in front of it (unshare) whose arguments name sortlines, and whether
// it starts with standard input closed (as by `<&-`).
struct Start {
  std::vector<std::string> interposed = {};
  std::vector<int> ignored = {};
  std::vector<std::string> before = {};
  bool inputClosed = false;
};

struct Child {
  pid_t child = -1;
  Scratch io;
  int status = 0;
  bool ended = false;
  std::string err() const { return readFile(io.path / "err"); }
  std::string out() const { return readFile(io.path / "out"); }
  bool stopped() {
    waitpid(child, &status, WUNTRACED);
    ended = !WIFSTOPPED(status);
    return !ended;
  }
  // Lets a stopped run go on: whether it stops again rather than end.
  bool stopsAgain() {
    kill(child, SIGCONT);
    return stopped();
  }
  // The exit status, or -1 when a signal ended the run.
  int finish() {
    if (!ended) {
      kill(child, SIGCONT);
      waitpid(child, &status, 0);
      ended = true;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Starts sortlines with `input` on its standard input.
void start(Child &run, const std::vector<std::string> &arguments, const Start &how = {},
           const std::string &input = "") {
  writeFile(run.io.path / "in", input);
  const fs::path in = run.io.path / "in", out = run.io.path / "out", err = run.io.path / "err";
  run.child = fork();
  if (run.child != 0) return;
  const int descriptors[] = {open(in.c_str(), O_RDONLY),
                             open(out.c_str(), O_WRONLY | O_CREAT, 0600),
                             open(err.c_str(), O_WRONLY | O_CREAT, 0600)};
  for (int i = 0; i < 3; ++i) dup2(descriptors[i], i);
  if (how.inputClosed) close(0);
  for (int number : how.ignored) signal(number, SIG_IGN);
  if (!how.interposed.empty()) {
    for (const std::string &setting : how.interposed) putenv(const_cast<char *>(setting.c_str()));
    setenv("LD_PRELOAD", INTERPOSED_FILE_CALLS_PATH, 1);
    // The sanitizer's runtime accepts not being the first library when told.
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options =
        (sanitizer ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  }
  std::vector<char *> argv;
  for (const std::string &word : how.before) argv.push_back(const_cast<char *>(word.c_str()));
  argv.push_back(const_cast<char *>(SORTLINES_PATH));
  argv.push_back(const_cast<char *>("--plugin"));
  argv.push_back(const_cast<char *>(SORT_PLUGIN_PATH));
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

struct Outcome {
  int status;
  std::string err;
  std::string out;
};

Outcome runSortlines(const std::vector<std::string> &arguments, const Start &how = {},
                     const std::string &input = "") {
  Child run;
  start(run, arguments, how, input);
  const int status = run.finish();
  return {status, run.err(), run.out()};
}

struct stat statusOf(const fs::path &path) {
  struct stat status = {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::string changedMeanwhile(const fs::path &file) {
  return "sortlines: " + file.string() + ": cannot write: changed by another program meanwhile\n";
}

// -i replaces a regular file and nothing else: whatever else the name holds is refused by its kind
// with one line, before anything is opened, read or written. The device nodes are this test's own,
// of numbers no driver here answers (a loop device not set up, a character major nobody has), so
// nothing reaches a real device even if the refusal failed.
TEST(SortlinesFiles, ReplacesOnlyARegularFileInPlace) {
  Scratch scratch;
  const fs::path block = scratch.path / "loop", character = scratch.path / "char",
                 fifo = scratch.path / "fifo", socketPath = scratch.path / "socket",
                 folder = scratch.path / "folder", linkToBlock = scratch.path / "link";
  const bool devices = mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 255)) == 0 &&
                       mknod(character.c_str(), S_IFCHR | 0600, makedev(60, 255)) == 0;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  fs::create_symlink("loop", linkToBlock);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  std::vector<fs::path> refused = {fifo, socketPath, folder, scratch.path / "folder/",
                                   scratch.path / "."};
  if (devices)
    refused.insert(refused.end(), {block, character, linkToBlock});
  else
    std::printf("no device nodes: mknod is not allowed here\n");
  const Names before = scratch.entries();
  for (const fs::path &path : refused) {
    const Outcome run = runSortlines({"-i", path});
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_EQ(run.err,
              "sortlines: cannot sort in place: " + path.string() + " is not a regular file\n");
    EXPECT_EQ(scratch.entries(), before) << path;
  }
  close(listener);
  EXPECT_TRUE(fs::is_fifo(fifo));
  if (devices) {
    EXPECT_TRUE(fs::is_block_file(block));
    EXPECT_TRUE(fs::is_character_file(character));
  }
}

// Someone who can write the folder changes the name once the run has opened the file (the run is
// held before it maps it, or for -o before its first write). The name is looked up once: the file
// read is the only one ever replaced, and when the name no longer holds it, unchanged, nothing is
// written anywhere and the run ends with exit 1.
TEST(SortlinesFiles, ReplacesOnlyTheFileItRead) {
  struct Case {
    const char *name;
    std::vector<std::string> arguments; // of the run; FILE stands for shared/list
    // Where the run is held: "mmap" once -i has opened the input, before anything else is opened;
    // "fstatat" once the kernel has found -o's file, before the walk looks at its name; "write"
    // once -o has found its output; "fsync" once the result is written and the input let go,
    // before the result is put in place; "openat:list" once the walk has found the name, before
    // what is there is opened. Two, separated by a comma, hold the run twice.
    const char *stop;
    // What the other user does while the run is held.
    std::function<void(const fs::path &shared, const fs::path &secret)> meanwhile;
    bool listExists; // before the run
    int status;
    const char *message; // after "sortlines: FILE: "
    // What shared/list and the secret hold afterwards.
    std::string list, secret;
    // What the other user does at the second stop, or once the run has ended without one.
    std::function<void(const fs::path &shared)> then = nullptr;
  };
  const std::string userLines = "user b\nuser a\n", rootLines = "rootkey\n";
  // The file -i read that loses its name or is written to while it is read did not hold still,
  // which is seen before the result is written; what changes at the name after that, and the
  // output of -o, are seen when the result would be put in place.
  const char *heldStill = "changed while it was read";
  const char *meanwhile = "cannot write: changed by another program meanwhile";
  const char *writtenAfter = "cannot write: changed while it was read";
  // What -i's walk found must be what it opens, or the file read is not the one found.
  const char *notFound = "changed by another program meanwhile";
  const std::string tooManyLinks = std::string("cannot write: ") + std::strerror(ELOOP);
  const Case cases[] = {
      {"a link to root's file renamed over the name",
       {"-i", "FILE"},
       "mmap",
       [](const fs::path &shared, const fs::path &secret) {
         fs::create_symlink(secret, shared / "l");
         fs::rename(shared / "l", shared / "list");
       },
       true,
       1,
       heldStill,
       "rootkey\n",
       "rootkey\n"},
      {"the name removed",
       {"-i", "FILE"},
       "mmap",
       [](const fs::path &shared, const fs::path &) { fs::remove(shared / "list"); },
       true,
       1,
       heldStill,
       "",
       "rootkey\n"},
      {"another file renamed over the name",
       {"-i", "FILE"},
       "mmap",
       [](const fs::path &shared, const fs::path &) {
         writeFile(shared / "other", "other\n");
         fs::rename(shared / "other", shared / "list");
       },
       true,
       1,
       heldStill,
       "other\n",
       "rootkey\n"},
      {"the file written to while it was read",
       {"-i", "FILE"},
       "mmap",
       [](const fs::path &shared, const fs::path &) {
         std::ofstream(shared / "list", std::ios::app) << "more\n";
       },
       true,
       1,
       heldStill,
       "user b\nuser a\nmore\n",
       "rootkey\n"},
      {"a link to root's file put at the name between the walk and the open",
       {"-i", "FILE"},
       "openat:list",
       [](const fs::path &shared, const fs::path &secret) {
         fs::remove(shared / "list");
         fs::create_symlink(secret, shared / "list");
       },
       true,
       1,
       notFound,
       "rootkey\n",
       "rootkey\n"},
      {"the name removed between the walk and the open",
       {"-i", "FILE"},
       "openat:list",
       [](const fs::path &shared, const fs::path &) { fs::remove(shared / "list"); },
       true,
       1,
       notFound,
       "",
       "rootkey\n"},
      {"a link to root's file renamed over the name once the result is written",
       {"-i", "FILE"},
       "fsync",
       [](const fs::path &shared, const fs::path &secret) {
         fs::create_symlink(secret, shared / "l");
         fs::rename(shared / "l", shared / "list");
       },
       true,
       1,
       meanwhile,
       "rootkey\n",
       "rootkey\n"},
      {"the file written to once the result is written",
       {"-i", "FILE"},
       "fsync",
       [](const fs::path &shared, const fs::path &) {
         std::ofstream(shared / "list", std::ios::app) << "more\n";
       },
       true,
       1,
       writtenAfter,
       "user b\nuser a\nmore\n",
       "rootkey\n"},
      {"a new -o file made at its name meanwhile",
       {"-o", "FILE", "INPUT"},
       "write",
       [](const fs::path &shared, const fs::path &) { writeFile(shared / "list", "theirs\n"); },
       false,
       1,
       meanwhile,
       "theirs\n",
       "rootkey\n"},
      {"an -o file replaced by a link to root's file",
       {"-o", "FILE", "INPUT"},
       "write",
       [](const fs::path &shared, const fs::path &secret) {
         fs::remove(shared / "list");
         fs::create_symlink(secret, shared / "list");
       },
       true,
       1,
       meanwhile,
       "rootkey\n",
       "rootkey\n"},
      {"an -o file removed between the kernel's lookup and the walk's",
       {"-o", "FILE", "INPUT"},
       "fstatat",
       [](const fs::path &shared, const fs::path &) { fs::remove(shared / "list"); },
       true,
       1,
       meanwhile,
       "",
       "rootkey\n"},
      // The walk follows no more links than the kernel would, or it would replace a file found
      // only through 41 links, list -> c1 -> ... -> c40 -> found, which the kernel never reaches.
      {"-o's file moved behind a chain of 41 links between the kernel's lookup and the walk",
       {"-o", "FILE", "INPUT"},
       "fstatat",
       [](const fs::path &shared, const fs::path &) {
         fs::rename(shared / "list", shared / "found");
         fs::path link = shared / "list";
         for (int i = 1; i <= 40; ++i) {
           std::string next = "c";
           next += std::to_string(i);
           fs::create_symlink(next, link);
           link = shared / next;
         }
         fs::create_symlink("found", link);
       },
       true,
       1,
       tooManyLinks.c_str(),
       "",
       "rootkey\n"},
      // Were the other file taken for the one found, the result would get its owner and mode.
      {"another file at -o's name as its metadata is taken, the file found put back",
       {"-o", "FILE", "INPUT"},
       "openat:list,fsync",
       [](const fs::path &shared, const fs::path &) {
         fs::rename(shared / "list", shared / "found");
         writeFile(shared / "other", "other\n");
         fs::rename(shared / "other", shared / "list");
       },
       true,
       1,
       meanwhile,
       "user b\nuser a\n",
       "rootkey\n",
       [](const fs::path &shared) {
         fs::rename(shared / "list", shared / "other");
         fs::rename(shared / "found", shared / "list");
       }},
  };
  for (const Case &c : cases) {
    Scratch scratch;
    const fs::path shared = scratch.path / "shared", secret = scratch.path / "root" / "secret",
                   list = shared / "list", input = scratch.path / "input";
    fs::create_directories(secret.parent_path());
    fs::create_directory(shared);
    writeFile(secret, rootLines);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    if (c.listExists) writeFile(list, userLines);
    writeFile(input, userLines);
    std::vector<std::string> arguments;
    for (const std::string &word : c.arguments)
      arguments.push_back(word == "FILE" ? list.string() : word == "INPUT" ? input.string() : word);
    Child run;
    start(run, arguments, {.interposed = {std::string("INTERPOSED_STOP_BEFORE=") + c.stop}});
    ASSERT_TRUE(run.stopped()) << c.name << ": the run did not stop before " << c.stop;
    c.meanwhile(shared, secret);
    if (c.then) {
      run.stopsAgain();
      c.then(shared);
    }
    EXPECT_EQ(run.finish(), c.status) << c.name << ": " << run.err();
    EXPECT_EQ(run.err(), "sortlines: " + list.string() + ": " + c.message + "\n") << c.name;
    EXPECT_EQ(readFile(list), c.list) << c.name;
    EXPECT_EQ(readFile(secret), c.secret) << c.name;
    EXPECT_EQ(statusOf(secret).st_mode & 07777, 0600u) << c.name;
    EXPECT_EQ(scratch.entries(secret.parent_path()), Names{"secret"}) << c.name;
    for (const std::string &name : scratch.entries(shared))
      EXPECT_EQ(name.find(".sortlines."), std::string::npos) << c.name << ": " << name << " left";
  }
}

// The reverse swap: the name is a link to root's secret while the run reads it, and the other user
// puts a file of their own back at the name once the run has opened it. What was read is what is
// replaced: the secret, sorted and still 0600, and nothing of it reaches the other user's file.
TEST(SortlinesFiles, WritesWhereItReadWhenTheLinkIsSwappedBack) {
  Scratch scratch;
  const fs::path shared = scratch.path / "shared", secret = scratch.path / "root" / "secret",
                 list = shared / "list";
  fs::create_directories(secret.parent_path());
  fs::create_directory(shared);
  writeFile(secret, "secret b\nsecret a\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  fs::create_symlink(secret, list);
  Child run;
  start(run, {"-i", list}, {.interposed = {"INTERPOSED_STOP_BEFORE=mmap"}});
  ASSERT_TRUE(run.stopped());
  fs::remove(list);
  writeFile(list, "mine\n");
  ASSERT_EQ(chmod(list.c_str(), 0644), 0);
  EXPECT_EQ(run.finish(), 0) << run.err();
  EXPECT_EQ(readFile(list), "mine\n");
  EXPECT_EQ(statusOf(list).st_mode & 07777, 0644u);
  EXPECT_EQ(readFile(secret), "secret a\nsecret b\n");
  EXPECT_EQ(statusOf(secret).st_mode & 07777, 0600u);
  EXPECT_EQ(scratch.entries(shared), Names{"list"});
  EXPECT_EQ(scratch.entries(secret.parent_path()), Names{"secret"});
}

// What the process `pid` holds of `file`, as /proc shows it: descriptors open on it, and mappings.
struct Held {
  std::size_t descriptors = 0;
  std::size_t mappings = 0;
};

Held heldOf(pid_t pid, const fs::path &file) {
  const struct stat wanted = statusOf(file);
  const fs::path process = "/proc/" + std::to_string(pid);
  Held held;
  for (const auto &entry : fs::directory_iterator(process / "fd")) {
    struct stat status;
    if (stat(entry.path().c_str(), &status) == 0 && status.st_dev == wanted.st_dev &&
        status.st_ino == wanted.st_ino)
      ++held.descriptors;
  }
  std::istringstream maps(readFile(process / "maps"));
  for (std::string line; std::getline(maps, line);) {
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %lu", &major, &minor, &inode) == 3 &&
        makedev(major, minor) == wanted.st_dev && inode == wanted.st_ino)
      ++held.mappings;
  }
  return held;
}

// Windows renames nothing over a file that is still mapped or open, so the run lets go of its
// input before the result takes a name. Held at its first fsync, just before that, the run holds
// no mapping of the input and no descriptor on it but the one -i keeps for the original's
// metadata. With standard input closed, the input is read through descriptor 0, let go as well.
TEST(SortlinesFiles, LetsGoOfTheInputBeforeTheResultTakesAName) {
  const struct {
    const char *name;
    bool inPlace;
    bool inputClosed; // standard input
    std::size_t descriptors;
  } cases[] = {
      {"-i", true, false, 1},
      {"-i, standard input closed", true, true, 1},
      {"-o, standard input closed", false, true, 0},
  };
  Scratch scratch;
  const fs::path file = scratch.path / "doc.txt";
  writeFile(file, "b\na\n");
  // The look sees what this process holds of the file.
  const int own = open(file.c_str(), O_RDONLY);
  ASSERT_GE(own, 0);
  void *mapped = mmap(nullptr, 4, PROT_READ, MAP_PRIVATE, own, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const Held seen = heldOf(getpid(), file);
  EXPECT_EQ(seen.descriptors, 1u);
  EXPECT_EQ(seen.mappings, 1u);
  munmap(mapped, 4);
  close(own);
  for (const auto &c : cases) {
    writeFile(file, "b\na\n");
    const fs::path result = scratch.path / "sorted.txt";
    Start how = {.interposed = {"INTERPOSED_STOP_BEFORE=fsync"}};
    if (c.inputClosed) how.before = {"/bin/sh", "-c", R"(exec "$0" "$@" <&-)"};
    Child run;
    start(run,
          c.inPlace ? std::vector<std::string>{"-i", file}
                    : std::vector<std::string>{"-o", result, file},
          how);
    ASSERT_TRUE(run.stopped()) << c.name;
    const Held held = heldOf(run.child, file);
    EXPECT_EQ(held.mappings, 0u) << c.name;
    EXPECT_LE(held.descriptors, c.descriptors) << c.name;
    EXPECT_EQ(run.finish(), 0) << c.name << ": " << run.err();
    EXPECT_EQ(readFile(c.inPlace ? file : result), "a\nb\n") << c.name;
  }
}

// The links of a path are followed from held folders as the kernel follows them: relative and
// absolute, in the middle and at the end, through "..", up to the kernel's 40 and no further. A
// link whose text is empty (a file system may keep one, though Linux makes none) leads nowhere.
// -o first looks along the links for one into /proc; a link it cannot read there is no such link.
// Each link is let go once followed, so 40 of them walk within a few descriptors.
TEST(SortlinesFiles, FollowsLinksAsTheKernelDoes) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links; // name in the scratch folder, text
    std::string path;                                       // given to -i, from the scratch folder
    int status;
    std::string message; // after "sortlines: PATH: " when the run fails
    std::vector<std::string> interposed = {};
    bool output = false; // the path given to -o, for a copy of the file, rather than to -i
    int descriptors = 0; // the most the run may hold open, when not 0
  };
  // c0 -> c1 -> ... -> c39 -> d/doc.txt. (Appended rather than added to a literal, which GCC 12
  // mistakes for an overlapping copy.)
  const auto linkName = [](const char *prefix, int i) {
    std::string name = prefix;
    name += std::to_string(i);
    return name;
  };
  std::vector<std::pair<std::string, std::string>> chain;
  for (int i = 0; i < 40; ++i)
    chain.push_back({linkName("c", i), i == 39 ? "d/doc.txt" : linkName("c", i + 1)});
  std::vector<std::pair<std::string, std::string>> tooLong = chain;
  tooLong.insert(tooLong.begin(), {"c", "c0"});
  // f0 -> f1 -> ... -> f39 -> d, each a folder on the way.
  std::vector<std::pair<std::string, std::string>> folders;
  for (int i = 0; i < 40; ++i)
    folders.push_back({linkName("f", i), i == 39 ? "d" : linkName("f", i + 1)});
  const std::string tooMany = std::strerror(ELOOP);
  const Case cases[] = {
      {"no link", {}, "d/doc.txt", 0, ""},
      {"a relative link at the end", {{"l", "d/doc.txt"}}, "l", 0, ""},
      {"a link to a link", {{"l", "m"}, {"m", "d/./doc.txt"}}, "l", 0, ""},
      {"a link to a folder in the middle", {{"dl", "d"}}, "dl/doc.txt", 0, ""},
      {"a link through ..", {{"e", "d"}, {"l", "e/../d/doc.txt"}}, "l", 0, ""},
      {"an absolute link", {{"l", "ABSOLUTE/d/doc.txt"}}, "l", 0, ""},
      {"40 links", chain, "c0", 0, ""},
      {"41 links", tooLong, "c", 1, tooMany},
      {"40 links in the middle, 24 descriptors", folders, "f0/doc.txt", 0, "", {}, false, 24},
      {"a link in a loop", {{"l", "l"}}, "l", 1, tooMany},
      {"a file used as a folder", {}, "d/doc.txt/x", 1, std::strerror(ENOTDIR)},
      // The kernel follows the link's real text; the walk reads it empty.
      {"a link read as empty",
       {{"l", "d/doc.txt"}},
       "l",
       1,
       "no such file",
       {"INTERPOSED_EMPTY_LINKS=1"}},
      {"-o through a link that the look for /proc cannot read",
       {{"l", "d/doc.txt"}},
       "l",
       0,
       "",
       {"INTERPOSED_FAIL=readlinkat:" + std::to_string(EIO) + ":1"},
       true},
  };
  for (const Case &c : cases) {
    Scratch scratch;
    fs::create_directory(scratch.path / "d");
    const fs::path file = scratch.path / "d" / "doc.txt";
    writeFile(file, "b\na\n");
    for (const auto &[name, text] : c.links) {
      std::string target = text;
      if (target.rfind("ABSOLUTE", 0) == 0) target = scratch.path.string() + target.substr(8);
      fs::create_symlink(target, scratch.path / name);
    }
    const fs::path path = scratch.path / c.path, copy = scratch.path / "copy.txt";
    writeFile(copy, readFile(file));
    Start how = {.interposed = c.interposed};
    if (c.descriptors != 0)
      how.before = {"/bin/sh", "-c",
                    "ulimit -n " + std::to_string(c.descriptors) + R"( && exec "$0" "$@")"};
    const Outcome run = runSortlines(c.output ? std::vector<std::string>{"-o", path, copy}
                                              : std::vector<std::string>{"-i", path},
                                     how);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, c.status == 0 ? "" : "sortlines: " + path.string() + ": " + c.message + "\n")
        << c.name;
    EXPECT_EQ(readFile(file), c.status == 0 ? "a\nb\n" : "b\na\n") << c.name;
    for (const auto &[name, text] : c.links)
      EXPECT_TRUE(fs::is_symlink(scratch.path / name)) << c.name << ": " << name;
    EXPECT_EQ(scratch.entries(scratch.path / "d"), Names{"doc.txt"}) << c.name;
  }
}

// Where the kernel will not link an O_TMPFILE file into a folder without /proc (older kernels
// answer ENOENT without CAP_DAC_READ_SEARCH), or the file system has no O_TMPFILE, the temporary
// has a name from the start; elsewhere it has none until it is complete. Either way the file is
// replaced. The name, ".NAME.sortlines.RANDOM", has NAME cut short on a file system whose names
// are shorter (here 31 bytes: room for three of NAME's) so that it can be made there at all.
TEST(SortlinesFiles, NamesTheTemporaryFromTheStartWhereItCannotBeLinkedLater) {
  const struct {
    const char *refused;
    bool namedWhileWritten;
    const char *nameMax;   // the file system's limit on a name, when not the kernel's
    const char *temporary; // how the temporary's name starts
  } cases[] = {{nullptr, false, nullptr, ".doc.txt.sortlines."},
               {"AT_EMPTY_PATH", true, nullptr, ".doc.txt.sortlines."},
               {"O_TMPFILE", true, nullptr, ".doc.txt.sortlines."},
               {"O_TMPFILE,AT_EMPTY_PATH", true, nullptr, ".doc.txt.sortlines."},
               {nullptr, false, "31", ".doc.sortlines."},
               {"O_TMPFILE", true, "31", ".doc.sortlines."}};
  for (const auto &c : cases) {
    for (const bool inPlace : {true, false}) {
      Scratch scratch;
      const fs::path file = scratch.path / "doc.txt", input = scratch.path / "in.txt";
      writeFile(inPlace ? file : input, "b\na\n");
      std::vector<std::string> interposed = {"INTERPOSED_STOP_BEFORE=write"};
      if (c.refused) interposed.push_back(std::string("INTERPOSED_REFUSE=") + c.refused);
      if (c.nameMax) interposed.push_back(std::string("INTERPOSED_NAME_MAX=") + c.nameMax);
      const std::string label = std::string(c.refused ? c.refused : "nothing refused") +
                                (c.nameMax ? std::string(", names of ") + c.nameMax : "") +
                                (inPlace ? ", -i" : ", new -o");
      Child run;
      start(run,
            inPlace ? std::vector<std::string>{"-i", file}
                    : std::vector<std::string>{"-o", file, input},
            {.interposed = interposed});
      ASSERT_TRUE(run.stopped()) << label << ": " << run.err();
      const Names whileWritten = scratch.entries();
      const std::size_t temporaries =
          std::count_if(whileWritten.begin(), whileWritten.end(),
                        [&](const std::string &name) { return name.rfind(c.temporary, 0) == 0; });
      EXPECT_EQ(temporaries, c.namedWhileWritten ? 1u : 0u) << label;
      EXPECT_EQ(run.finish(), 0) << label << ": " << run.err();
      EXPECT_EQ(readFile(file), "a\nb\n") << label;
      EXPECT_EQ(scratch.entries(), inPlace ? Names{"doc.txt"} : (Names{"doc.txt", "in.txt"}))
          << label;
    }
  }
}

// A named temporary's name is drawn at random; one already taken is drawn again, up to 100 names,
// after which the run gives up and writes nothing.
TEST(SortlinesFiles, DrawsAnotherTemporaryNameWhileOneIsTaken) {
  const struct {
    int taken; // names in a row whose O_EXCL open answers EEXIST
    int status;
  } cases[] = {{99, 0}, {100, 1}};
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path file = scratch.path / "doc.txt";
    writeFile(file, "b\na\n");
    const std::string taken =
        "INTERPOSED_FAIL=exclusive:" + std::to_string(EEXIST) + ":1-" + std::to_string(c.taken);
    const Outcome run =
        runSortlines({"-i", file}, {.interposed = {"INTERPOSED_REFUSE=O_TMPFILE", taken}});
    const std::string label = std::to_string(c.taken) + " names taken";
    EXPECT_EQ(run.status, c.status) << label << ": " << run.err;
    EXPECT_EQ(run.err, c.status == 0 ? ""
                                     : "sortlines: " + file.string() +
                                           ": cannot write: " + std::strerror(EEXIST) + "\n")
        << label;
    EXPECT_EQ(readFile(file), c.status == 0 ? "a\nb\n" : "b\na\n") << label;
    EXPECT_EQ(scratch.entries(), Names{"doc.txt"}) << label;
  }
}

// A new file is put in place only where no file has come meanwhile; a file system without
// RENAME_NOREPLACE (EINVAL) gets a check of the name instead, and the same answer.
TEST(SortlinesFiles, PutsANewFileOnlyWhereNoneCameMeanwhile) {
  for (const bool noReplaceRefused : {false, true})
    for (const bool fileCame : {false, true}) {
      Scratch scratch;
      const fs::path result = scratch.path / "new.txt";
      const std::string label =
          std::string(noReplaceRefused ? "no RENAME_NOREPLACE" : "renameat2") +
          (fileCame ? ", a file came" : ", nothing came");
      std::vector<std::string> interposed = {"INTERPOSED_STOP_BEFORE=write"};
      if (noReplaceRefused) interposed.push_back("INTERPOSED_FAIL=rename:22:1");
      Child run;
      start(run, {"-o", result}, {.interposed = interposed}, "b\na\n");
      ASSERT_TRUE(run.stopped()) << label;
      if (fileCame) writeFile(result, "theirs\n");
      EXPECT_EQ(run.finish(), fileCame ? 1 : 0) << label << ": " << run.err();
      EXPECT_EQ(readFile(result), fileCame ? "theirs\n" : "a\nb\n") << label;
      if (fileCame) {
        EXPECT_EQ(run.err(), changedMeanwhile(result)) << label;
      }
      EXPECT_EQ(scratch.entries(), Names{"new.txt"}) << label;
    }
}

// -o through a dangling link makes the file the link names. When the run fails, the placeholder it
// made is removed, and only while it is still the one it made; the link stays.
TEST(SortlinesFiles, RemovesOnlyThePlaceholderItMade) {
  const struct {
    const char *name;
    bool fails;
    bool replacedMeanwhile;
    Names entries;
  } cases[] = {
      {"the run succeeds", false, false, {"in.txt", "link.txt", "target.txt"}},
      {"the run fails", true, false, {"in.txt", "link.txt"}},
      {"the run fails, the placeholder replaced", true, true, {"in.txt", "link.txt", "target.txt"}},
  };
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path input = scratch.path / "in.txt", target = scratch.path / "target.txt",
                   link = scratch.path / "link.txt";
    writeFile(input, "b\na\n");
    fs::create_symlink("target.txt", link);
    std::vector<std::string> interposed = {"INTERPOSED_STOP_BEFORE=write"};
    if (c.fails) interposed.push_back("INTERPOSED_FAIL=write:28:1");
    Child run;
    start(run, {"-o", link, input}, {.interposed = interposed});
    ASSERT_TRUE(run.stopped()) << c.name;
    if (c.replacedMeanwhile) {
      fs::remove(target);
      writeFile(target, "theirs\n");
    }
    EXPECT_EQ(run.finish(), c.fails ? 1 : 0) << c.name << ": " << run.err();
    EXPECT_EQ(scratch.entries(), c.entries) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    if (!c.fails) {
      EXPECT_EQ(readFile(target), "a\nb\n") << c.name;
    }
    if (c.replacedMeanwhile) {
      EXPECT_EQ(readFile(target), "theirs\n") << c.name;
    }
  }
}

// Each ending signal of the set removes the temporary and ends the run as that signal does; one
// the run started with ignored (nohup) stays ignored, and the run goes on to its end.
TEST(SortlinesFiles, LeavesNoTemporaryWhenASignalEndsTheRun) {
  const int ending[] = {SIGHUP,  SIGINT,    SIGPIPE, SIGQUIT, SIGTERM,
                        SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
  for (const int number : ending)
    for (const bool ignored : {false, true}) {
      Scratch scratch;
      const fs::path file = scratch.path / "doc.txt";
      writeFile(file, "b\na\n");
      const std::string label = std::string(strsignal(number)) + (ignored ? ", ignored" : "");
      Child run;
      start(run, {"-i", file},
            {.interposed = {"INTERPOSED_STOP_BEFORE=rename"},
             .ignored = ignored ? std::vector<int>{number} : std::vector<int>{}});
      ASSERT_TRUE(run.stopped()) << label;
      EXPECT_EQ(scratch.entries().size(), 2u) << label << ": the temporary has its name";
      kill(run.child, number);
      const int status = run.finish();
      if (ignored) {
        EXPECT_EQ(status, 0) << label << ": " << run.err();
        EXPECT_EQ(readFile(file), "a\nb\n") << label;
      } else {
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == number) << label;
        EXPECT_EQ(readFile(file), "b\na\n") << label;
      }
      EXPECT_EQ(scratch.entries(), Names{"doc.txt"}) << label;
    }
}

std::optional<std::string> findProgram(const std::string &name) {
  for (const char *folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    const std::string candidate = std::string(folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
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

bool ran(const std::string &command) { return printed(command).has_value(); }

// A file's access list and mode bits, as getfacl shows them (the mode bits it does not show, too).
std::string accessOf(const fs::path &file) {
  const std::optional<std::string> list = printed("getfacl -c -n -p '" + file.string() + "'");
  return list.value_or("(getfacl failed)") + "mode " +
         std::to_string(statusOf(file).st_mode & 07777);
}

// The umask of the test and its children, set for one scope.
struct Umask {
  explicit Umask(mode_t mask) : previous(umask(mask)) {}
  ~Umask() { umask(previous); }
  mode_t previous;
};

// A replaced file and a new one get the access list that GNU sed -i and GNU sort -o give the same
// file in the same folder: the original's own list, none where it had none (whatever the folder's
// default list would give a new file), and for a new file what the default list, or else the
// umask, gives.
TEST(SortlinesFiles, GivesAccessListsAsTheTrustedToolsDo) {
  if (!findProgram("setfacl") || !findProgram("getfacl"))
    GTEST_SKIP() << "setfacl and getfacl are not installed (scripts/packages/build.txt lists acl)";
  const Umask mask(022);
  const struct {
    const char *name;
    // A command of the tool and its arguments, FILE and INPUT standing for the paths.
    std::vector<std::string> ours;
    std::string theirs;
    bool fileExists;
  } kinds[] = {
      {"-i", {"-i", "FILE"}, "sed -i -n '1!G;h;$p' FILE", true},
      {"-o onto a file", {"-o", "FILE", "INPUT"}, "sort -o FILE INPUT", true},
      {"-o, a new file", {"-o", "FILE", "INPUT"}, "sort -o FILE INPUT", false},
  };
  for (const auto &kind : kinds)
    for (const bool folderDefault : {false, true})
      for (const bool fileList : {false, true}) {
        if (fileList && !kind.fileExists) continue;
        const std::string label = std::string(kind.name) +
                                  (folderDefault ? ", folder default list" : ", no default list") +
                                  (fileList ? ", file list" : ", no file list");
        Scratch scratch;
        std::vector<fs::path> results;
        for (const char *tool : {"ours", "theirs"}) {
          const fs::path folder = scratch.path / tool, file = folder / "doc.txt",
                         input = scratch.path / "input.txt";
          fs::create_directory(folder);
          writeFile(input, "b\na\n");
          if (folderDefault) {
            ASSERT_TRUE(ran("setfacl -d -m u:1:rw,g::r,o::- '" + folder.string() + "'"));
          }
          if (kind.fileExists) {
            writeFile(file, "b\na\n");
            ASSERT_EQ(chmod(file.c_str(), 0640), 0);
          }
          if (fileList) {
            ASSERT_TRUE(ran("setfacl -m u:2:r,m::rw '" + file.string() + "'"));
          }
          auto named = [&](const std::string &word) {
            return word == "FILE" ? file.string() : word == "INPUT" ? input.string() : word;
          };
          if (std::string(tool) == "ours") {
            std::vector<std::string> arguments;
            for (const std::string &word : kind.ours) arguments.push_back(named(word));
            const Outcome run = runSortlines(arguments);
            ASSERT_EQ(run.status, 0) << label << ": " << run.err;
          } else {
            std::string command;
            std::size_t start = 0;
            for (std::size_t end; start <= kind.theirs.size(); start = end + 1) {
              end = std::min(kind.theirs.find(' ', start), kind.theirs.size());
              const std::string word = kind.theirs.substr(start, end - start);
              command += command.empty() ? "" : " ";
              const bool path = word == "FILE" || word == "INPUT";
              command += path ? "'" : "";
              command += named(word);
              command += path ? "'" : "";
            }
            ASSERT_TRUE(ran(command)) << label << ": " << command;
          }
          EXPECT_EQ(readFile(file), "a\nb\n") << label << ", " << tool;
          results.push_back(file);
        }
        EXPECT_EQ(accessOf(results[0]), accessOf(results[1])) << label;
      }
}

// Started with standard input closed (`<&-`), the run gets descriptor 0 for a file it opens, and
// takes it for a file like any other: an -o file found there is replaced as usual, and its named
// temporary is its maker's alone until it has that file's owner and mode. The input is empty, so
// that it is read whole and closed before the output is looked up.
TEST(SortlinesFiles, TakesDescriptorZeroForAFileLikeAnyOther) {
  const Umask mask(022);
  for (const bool inputClosed : {false, true}) {
    Scratch scratch;
    const fs::path file = scratch.path / "doc.txt", input = scratch.path / "empty.txt";
    writeFile(file, "old\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    writeFile(input, "");
    const std::string label = inputClosed ? "standard input closed" : "standard input open";
    Child run;
    start(run, {"-o", file, input},
          {.interposed = {"INTERPOSED_REFUSE=O_TMPFILE", "INTERPOSED_STOP_BEFORE=fchown"},
           .inputClosed = inputClosed});
    ASSERT_TRUE(run.stopped()) << label << ": " << run.err();
    Names temporaries = scratch.entries();
    std::erase_if(temporaries,
                  [](const std::string &name) { return name.rfind(".doc.txt.", 0) != 0; });
    EXPECT_EQ(temporaries.size(), 1u) << label;
    for (const std::string &name : temporaries)
      EXPECT_EQ(statusOf(scratch.path / name).st_mode & 077, 0u) << label << ": " << name;
    EXPECT_EQ(run.finish(), 0) << label << ": " << run.err();
    EXPECT_EQ(readFile(file), "") << label;
    EXPECT_EQ(statusOf(file).st_mode & 07777, 0640u) << label;
    EXPECT_EQ(scratch.entries(), (Names{"doc.txt", "empty.txt"})) << label;
  }
}

// Without /proc (a chroot, a container), a replaced file still gets the original's access list,
// attributes and owner, a new file is made, and -o through a dangling link makes the file it
// names: nothing goes through /proc/self/fd.
TEST(SortlinesFiles, ReplacesFilesWithoutProc) {
  if (underAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reads /proc/self/maps as the program starts, so a sanitized "
                    "sortlines cannot run without /proc";
  if (!findProgram("unshare") || !findProgram("setfacl"))
    GTEST_SKIP() << "unshare or setfacl is not installed";
  if (!ran("unshare --mount --propagation private true"))
    GTEST_SKIP() << "no mount namespace can be made here (unshare --mount fails)";
  const Start withoutProc = {.before = {"unshare", "--mount", "--propagation", "private", "sh",
                                        "-c",
                                        "mount -t tmpfs none /proc && test ! -e /proc/self && "
                                        "exec \"$0\" \"$@\""}};
  const struct {
    const char *name;
    std::vector<std::string> arguments;
    Names entries;
  } cases[] = {
      {"-i", {"-i", "doc.txt"}, {"doc.txt", "input.txt", "link.txt"}},
      {"-i through a link", {"-i", "link.txt"}, {"doc.txt", "input.txt", "link.txt"}},
      {"-o, a new file",
       {"-o", "new.txt", "input.txt"},
       {"doc.txt", "input.txt", "link.txt", "new.txt"}},
      {"-o through a dangling link",
       {"-o", "dangling.txt", "input.txt"},
       {"dangling.txt", "doc.txt", "input.txt", "link.txt", "target.txt"}},
  };
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path file = scratch.path / "doc.txt";
    writeFile(file, "b\na\n");
    writeFile(scratch.path / "input.txt", "b\na\n");
    fs::create_symlink("doc.txt", scratch.path / "link.txt");
    if (std::string(c.name).find("dangling") != std::string::npos)
      fs::create_symlink("target.txt", scratch.path / "dangling.txt");
    ASSERT_TRUE(ran("setfacl -m u:2:r,m::rw '" + file.string() + "'"));
    const bool attributes = setxattr(file.c_str(), "user.origin", "kept", 4, 0) == 0;
    const std::string before = accessOf(file);
    std::vector<std::string> arguments;
    for (const std::string &word : c.arguments)
      arguments.push_back(word[0] == '-' ? word : (scratch.path / word).string());
    const Outcome run = runSortlines(arguments, withoutProc);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(scratch.entries(), c.entries) << c.name;
    const fs::path result = scratch.path / (c.arguments[0] == "-i" ? "doc.txt" : c.arguments[1]);
    EXPECT_EQ(readFile(result), "a\nb\n") << c.name;
    EXPECT_EQ(accessOf(file), before) << c.name;
    char value[16] = {};
    if (attributes) {
      EXPECT_EQ(getxattr(file.c_str(), "user.origin", value, sizeof value), 4) << c.name;
    }
  }
}

// The descriptors the process has open, by number.
std::vector<int> openDescriptors() {
  std::vector<int> open;
  for (int descriptor = 0; descriptor < 1024; ++descriptor)
    if (fcntl(descriptor, F_GETFD) != -1) open.push_back(descriptor);
  return open;
}

// A replacement moves on only by the call its state calls for: finishing one that was never
// started, or is done, or starting one twice fails with EINVAL and writes nothing, and the file
// stays as it was. Once dropped, it has closed what it opened and nothing of the caller's, however
// often it was closed before.
TEST(SortlinesFiles, RefusesReplacementCallsOutOfTurn) {
  const struct {
    const char *name;
    int starts;   // startReplacement() calls before the finishes
    int finishes; // finishReplacement() calls; the last one is the one out of turn
    bool lastStartRefused;
  } cases[] = {
      {"finished, never started", 0, 1, false},
      {"started twice", 2, 0, true},
      {"finished twice", 1, 2, false},
  };
  for (const auto &c : cases) {
    Scratch scratch;
    const fs::path file = scratch.path / "doc.txt";
    writeFile(file, "b\na\n");
    const std::vector<int> openBefore = openDescriptors();
    Replacement replacement;
    bool started = true;
    for (int i = 0; i < c.starts; ++i) started = startReplacement(file, replacement);
    EXPECT_EQ(started, !c.lastStartRefused) << c.name;
    bool finished = true;
    for (int i = 0; i < c.finishes; ++i) {
      errno = 0;
      finished = finishReplacement(replacement);
    }
    const int error = errno;
    if (c.lastStartRefused) {
      EXPECT_EQ(replacement.failure, Failure::system) << c.name;
    } else {
      EXPECT_FALSE(finished) << c.name;
      EXPECT_EQ(error, EINVAL) << c.name;
    }
    dropReplacement(replacement);
    EXPECT_EQ(openDescriptors(), openBefore) << c.name;
    // A replacement finished once has put its empty file in place.
    EXPECT_EQ(readFile(file), c.starts == 1 ? "" : "b\na\n") << c.name;
    EXPECT_EQ(scratch.entries(), Names{"doc.txt"}) << c.name;
  }
}

// An input that holds no file, never opened or not found, is no output's file, whatever the output
// is; it shows no bytes, and letting it go touches nothing. Every look into the file such an input
// does not have would read an empty optional, which this build stops on.
TEST(SortlinesFiles, TakesAnInputWithoutAFileForNoOutput) {
  Scratch scratch;
  const std::optional<std::string> outputs[] = {std::nullopt, (scratch.path / "out.txt").string()};
  for (const bool tried : {false, true})
    for (const std::optional<std::string> &path : outputs) {
      const std::string label = std::string(tried ? "not found" : "never opened") + ", " +
                                path.value_or("standard output");
      InputText input;
      std::string error;
      if (tried) {
        EXPECT_FALSE(input.open((scratch.path / "missing.txt").string(), false, error)) << label;
      }
      const Output output(path);
      EXPECT_FALSE(output.overwrites(input)) << label;
      input.close();
      EXPECT_TRUE(input.heldStill(error)) << label << ": " << error;
      EXPECT_EQ(input.bytes(), "") << label;
    }
  EXPECT_EQ(scratch.entries(), Names{});
}

// sortlines' control writes out only a replacement of a target inside the document; one outside it
// is the in-memory control's business, answered and applied as there, and nothing is written.
TEST(SortlinesFiles, LeavesATargetOutsideTheDocumentToTheMemoryControl) {
  const std::pair<LRESULT, LRESULT> targets[] = {{-1, 2}, {3, 1}, {1, 9}};
  for (const auto &[start, end] : targets) {
    const std::string label = std::to_string(start) + ".." + std::to_string(end);
    Scratch scratch;
    Output output((scratch.path / "out.txt").string());
    SavingEditControl saving(output);
    MemoryEditControl memory;
    LRESULT answers[2];
    MemoryEditControl *controls[] = {&saving, &memory};
    for (int i = 0; i < 2; ++i) {
      controls[i]->setText("b\na\n");
      controls[i]->handleMessage(SCI_SETTARGETSTART, static_cast<WPARAM>(start), 0);
      controls[i]->handleMessage(SCI_SETTARGETEND, static_cast<WPARAM>(end), 0);
      answers[i] = controls[i]->handleMessage(SCI_REPLACETARGET, 1, reinterpret_cast<LPARAM>("x"));
    }
    EXPECT_EQ(answers[0], answers[1]) << label;
    EXPECT_EQ(saving.text(), memory.text()) << label;
    EXPECT_EQ(saving.savedReplacements(), 0) << label;
    EXPECT_EQ(saving.writeError(), "") << label;
    EXPECT_EQ(scratch.entries(), Names{}) << label;
  }
}

// The program that ships reads no test variable: tests stop it from outside.
TEST(SortlinesFiles, ShipsNoTestHook) {
  const std::string program = readFile(SORTLINES_PATH);
  ASSERT_GT(program.size(), 0u);
  for (const char *hook : {"SORTLINES_TEST", "INTERPOSED_"})
    EXPECT_EQ(program.find(hook), std::string::npos) << hook;
}

} // namespace
