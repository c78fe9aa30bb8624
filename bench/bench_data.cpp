// Document generation.
#include "bench/bench_data.h"

#include "common/fresh_memory.h"
#include "module/sort/line_endings.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

// Put in front of every line of the `prefixed` kind, so all lines share a long common start before
// their words differ.
constexpr std::string_view sharedPath = "/srv/projects/sort/build/output/2026-12-14/";
// makeCorpus also sizes its one shared buffer to this, so every nested view fits inside it.
constexpr std::size_t longestNested = 4096;

// Wraps one seeded 64-bit Mersenne Twister. Every choice the generators make goes through pick or
// shuffle on it, so the same seed and the same sequence of calls give the same lines.
class WordMaker {
public:
  explicit WordMaker(std::uint64_t seed) : random_(seed) {}

  // The line shape that the words, prefixed, duplicates, allEqual, sorted and reversed kinds build
  // on.
  std::string line() { return words(1, 6); }

  // `low` to `high` words of 2 to 12 letters, one in five capitalised, between single spaces.
  std::string words(std::size_t low, std::size_t high) {
    std::string text;
    const std::size_t words = pick(low, high);
    for (std::size_t w = 0; w < words; ++w) {
      if (w > 0) text += ' ';
      // A draw of 1 out of 1 to 5 gives the one-in-five chance of a capital.
      const bool capital = pick(1, 5) == 1;
      const std::size_t letters = pick(2, 12);
      // Adds an offset of 0 to 25 to 'a', or to 'A' for a capitalised word's first letter, so only
      // ASCII letters appear.
      for (std::size_t i = 0; i < letters; ++i)
        text += static_cast<char>((capital && i == 0 ? 'A' : 'a') + pick(0, 25));
    }
    return text;
  }

  // Both bounds are inclusive, so pick(0, 25) has 26 outcomes. A new distribution is made on each
  // call, so the only state carried between calls is in random_.
  std::size_t pick(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random_);
  }

  template <class Items>
  void shuffle(Items &items) {
    // Draws from the same engine, so a shuffle changes what every later pick returns.
    std::shuffle(items.begin(), items.end(), random_);
  }

private:
  std::mt19937_64 random_;
};

// A count of zero gives an empty list.
std::vector<std::string> wordLines(std::size_t count, WordMaker &maker) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) lines.push_back(maker.line());
  return lines;
}

// One line as a host's logger writes it, at `milliseconds` since 2026-12-14 00:00 UTC:
//   2026-12-14T10:11:12.345Z host-17 sshd[1234]: a message of four to nine words
std::string logLine(std::uint64_t milliseconds, WordMaker &maker) {
  static constexpr const char *services[] = {"sshd",     "cron",    "kernel",   "nginx",
                                             "postgres", "systemd", "dockerd",  "kubelet",
                                             "auditd",   "chronyd", "rsyslogd", "containerd"};
  // 86,400,000 milliseconds in a day.
  constexpr std::uint64_t perDay = 24 * 3600 * 1000;
  // Whole days past the start are added to 14. For example, 36,012,345 ms is day 14 with inDay
  // 36,012,345, which prints as 10:00:12.345.
  const std::uint64_t day = 14 + milliseconds / perDay;
  const std::uint64_t inDay = milliseconds % perDay;
  // The header is at most about 55 bytes, which fits in 96; snprintf would truncate rather than
  // overrun.
  char head[96];
  std::snprintf(head, sizeof head, "2026-12-%02lluT%02llu:%02llu:%02llu.%03lluZ host-%zu %s[%zu]: ",
                static_cast<unsigned long long>(day),
                static_cast<unsigned long long>(inDay / 3'600'000),
                static_cast<unsigned long long>(inDay / 60'000 % 60),
                static_cast<unsigned long long>(inDay / 1000 % 60),
                static_cast<unsigned long long>(inDay % 1000), maker.pick(1, 64),
                services[maker.pick(0, std::size(services) - 1)], maker.pick(100, 65535));
  // The header ends in ": ", and four to nine words of message follow it.
  return head + maker.words(4, 9);
}

// Many hosts' logs merged out of order. The timestamps climb by 0 to 6 ms a line from 10:00, so a
// million lines span about 50 minutes and share their first 14 bytes, and lines next to each other
// in order first differ 20 to 30 bytes in: in the milliseconds, or the host.
std::vector<std::string> logLines(std::size_t count, WordMaker &maker) {
  std::vector<std::string> lines;
  lines.reserve(count);
  // Starts at 10:00, in milliseconds.
  std::uint64_t milliseconds = 10 * 3'600'000;
  for (std::size_t i = 0; i < count; ++i) {
    // Steps of 0 to 6 ms average 3, so a million lines advance about 3,000,000 ms. A step of 0
    // repeats the previous timestamp.
    milliseconds += maker.pick(0, 6);
    lines.push_back(logLine(milliseconds, maker));
  }
  // Shuffles only after all lines are built, so the timestamps stay close together while their
  // order in the document is random.
  maker.shuffle(lines);
  return lines;
}

std::string joined(const std::vector<std::string> &lines) {
  std::size_t length = 0;
  // The +1 counts each line's LF, so the total is the exact final length. The one reserve then
  // holds the whole document, and the huge-page hint covers all of it.
  for (const std::string &line : lines) length += line.size() + 1;
  std::string text;
  text.reserve(length);
  // As the sort command's own text buffer does.
  adviseHugePages(text.data(), length);
  // Every line gets an LF, the last one included.
  for (const std::string &line : lines) text.append(line).append(1, '\n');
  return text;
}

} // namespace

namespace {

struct NamedKind {
  DataKind kind;
  std::string_view name;
};

// The one table behind kindName, kindNamed and allKinds, whose order allKinds keeps.
constexpr NamedKind namedKinds[] = {
    {DataKind::words, "words"},        {DataKind::logs, "logs"},
    {DataKind::prefixed, "prefixed"},  {DataKind::duplicates, "duplicates"},
    {DataKind::allEqual, "all-equal"}, {DataKind::sorted, "sorted"},
    {DataKind::reversed, "reversed"},  {DataKind::nested, "nested"},
};

} // namespace

std::string_view kindName(DataKind kind) {
  for (const NamedKind &named : namedKinds)
    if (named.kind == kind) return named.name;
  // Returned for a value that is not in the table.
  return "?";
}

const std::vector<DataKind> &allKinds() {
  // Built from the table on the first call and reused after that.
  static const std::vector<DataKind> kinds = [] {
    std::vector<DataKind> all;
    for (const NamedKind &named : namedKinds) all.push_back(named.kind);
    return all;
  }();
  return kinds;
}

// An exact, case-sensitive match, so the name is "all-equal" with its hyphen.
DataKind kindNamed(std::string_view name) {
  for (const NamedKind &named : namedKinds)
    if (named.name == name) return named.kind;
  throw std::invalid_argument("no kind of data is called " + std::string(name));
}

std::string makeDocument(DataKind kind, std::size_t count, std::uint64_t seed) {
  WordMaker maker(seed);
  std::vector<std::string> lines;
  switch (kind) {
  case DataKind::words:
    lines = wordLines(count, maker);
    break;
  case DataKind::logs:
    lines = logLines(count, maker);
    break;
  case DataKind::prefixed:
    lines = wordLines(count, maker);
    for (std::string &line : lines) line.insert(0, sharedPath);
    break;
  case DataKind::duplicates: {
    // Generates 300 lines first, then draws each output line from them with replacement.
    const std::vector<std::string> distinct = wordLines(300, maker);
    for (std::size_t i = 0; i < count; ++i) lines.push_back(distinct[maker.pick(0, 299)]);
    break;
  }
  case DataKind::allEqual:
    // Generates one line once and copies it; even a count of zero draws that line from the
    // generator.
    lines.assign(count, maker.line());
    break;
  case DataKind::sorted:
  case DataKind::reversed:
    lines = wordLines(count, maker);
    // Sorts by std::string comparison; the reversed kind then flips the result into descending
    // order.
    std::sort(lines.begin(), lines.end());
    if (kind == DataKind::reversed) std::reverse(lines.begin(), lines.end());
    break;
  case DataKind::nested:
    for (std::size_t i = 0; i < count; ++i)
      lines.push_back(std::string(maker.pick(1, longestNested), 'a'));
    break;
  }
  return joined(lines);
}

Corpus makeCorpus(DataKind kind, std::size_t count, std::uint64_t seed) {
  Corpus corpus;
  if (kind != DataKind::nested) {
    corpus.text = makeDocument(kind, count, seed);
    // Cuts the generated text into lines at each LF.
    corpus.lines = splitLines(corpus.text, '\n', count);
    return corpus;
  }
  // A new maker on the same seed makes the same pick(1, longestNested) calls as the nested case of
  // makeDocument, so it gives the same line lengths.
  WordMaker maker(seed);
  // Exactly as long as the longest line, so that a read past a line's end leaves the buffer.
  corpus.text.assign(longestNested, 'a');
  corpus.lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    corpus.lines.emplace_back(corpus.text.data(), maker.pick(1, longestNested));
  return corpus;
}
