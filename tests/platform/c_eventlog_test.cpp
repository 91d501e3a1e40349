/*
 * Tests the event log end to end: one record encoded as one tab-separated line and decoded back;
 * the store appending numbered records, rolling over to a ".old" file and reporting on standard
 * error the records it drops; the reader walking the old file then the current one, seeking, and
 * following the store as it grows, rolls over or is cut back; and the registry naming each log's
 * file and size. The CEventStore fixture gives each test its own home and store paths.
 * CEventLogReader adds a helper that writes encoded lines straight to a file, and
 * CEventLogRegistry registers logs with their sources.
 */
#include "platform/c_eventlog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <tuple>

#include "platform/c_eventlogreader.h"
#include "platform/c_eventstore.h"
#include "platform/c_registry.h"
#include "tests/support/c_childprocess.h"
#include "tests/support/c_temphome.h"
#include "tests/support/fixed_clock.h"

namespace {

// Every sample record shares the same time, type, category and source, and leaves the number to
// the store or the caller, so tests differ only in id and strings.
c_eventRecord sampleRecord(std::uint32_t eventId, std::vector<std::string> strings) {
  c_eventRecord record;
  record.timeGenerated = 1009843200;
  record.eventId = eventId;
  record.type = c_eventRecord::information;
  record.category = 1;
  record.source = "TM32_CORE";
  record.strings = std::move(strings);
  return record;
}

// Reads the whole file in binary, so escaped bytes and missing final newlines are seen exactly as
// stored.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opening with app creates the file if it is missing, and leaves a partial line as written, which
// is how the tests fake torn or damaged records.
void appendRaw(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// Drains the reader until m_next gives nothing more. A reader that follows the store returns only
// what is there now, so a later call picks up records written since.
std::vector<std::uint32_t> numbersFrom(c_eventLogReader& reader) {
  std::vector<std::uint32_t> numbers;
  c_eventRecord record;
  while (reader.m_next(record)) numbers.push_back(record.number);
  return numbers;
}

// Inclusive range, first to last, so upFrom(1, 3) is {1, 2, 3}.
std::vector<std::uint32_t> upFrom(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

TEST(CEventRecord, ReadsBackByteForByteAndStaysOneLine) {
  // The strings hold a tab, a newline, a carriage return, a backslash, an embedded NUL (hence the
  // explicit length 8), DEL and a two-byte UTF-8 sequence, plus an empty string. The source also
  // holds a tab. All must be escaped to keep the line whole.
  c_eventRecord record = sampleRecord(0xC00027DCu, {"tab\tline\nfeed\r", "back\\slash", std::string("nul\0byte", 8), "\x7F\xC3\xA9", ""});
  record.number = 42;
  record.timeWritten = 1009843201;
  record.source = "odd\tsource";
  const std::string line = c_encodeEventRecord(record);
  // The only newline allowed is the terminator, whatever the strings hold.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  // The line starts with number, time generated, time written, the id as eight upper-case hex
  // digits, then the type. Counting the characters: 2 + 1 + 10 + 1 + 10 + 1 + 8 + 1 + 1 = 35.
  EXPECT_EQ(line.substr(0, 35), "42\t1009843200\t1009843201\tC00027DC\t4");
  c_eventRecord read;
  // The decoder is given the line without its trailing newline.
  ASSERT_TRUE(c_decodeEventRecord(std::string_view(line).substr(0, line.size() - 1), read));
  EXPECT_EQ(read, record);
}

// An empty list and a list of one empty string must encode differently, otherwise both would
// decode as the same record.
TEST(CEventRecord, TellsNoStringsFromOneEmptyString) {
  c_eventRecord none = sampleRecord(1, {});
  c_eventRecord oneEmpty = sampleRecord(1, {""});
  c_eventRecord read;
  std::string line = c_encodeEventRecord(none);
  ASSERT_TRUE(c_decodeEventRecord(std::string_view(line).substr(0, line.size() - 1), read));
  EXPECT_TRUE(read.strings.empty());
  line = c_encodeEventRecord(oneEmpty);
  ASSERT_TRUE(c_decodeEventRecord(std::string_view(line).substr(0, line.size() - 1), read));
  EXPECT_EQ(read.strings, std::vector<std::string>{""});
}

// Each parameter is a line the decoder must refuse.
class CEventRecordRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(CEventRecordRefused, IsNoRecord) {
  c_eventRecord record;
  EXPECT_FALSE(c_decodeEventRecord(GetParam(), record));
}

// Seven fields (number through source) make the shortest valid line. The refused cases are empty,
// one field, no source, a non-numeric number, a negative number, a six-digit id, a non-hex digit,
// the unknown escape \q, a cut-off \x escape, a number beyond 32 bits and a leading plus.
INSTANTIATE_TEST_SUITE_P(
    Lines, CEventRecordRefused,
    ::testing::Values("", "1", "1\t2\t3\tC0000001\t4\t1", "x\t2\t3\tC0000001\t4\t1\tS", "-1\t2\t3\tC0000001\t4\t1\tS",
                      "1\t2\t3\tC00001\t4\t1\tS", "1\t2\t3\tC000000G\t4\t1\tS", "1\t2\t3\tC0000001\t4\t1\tS\tbad\\q",
                      "1\t2\t3\tC0000001\t4\t1\tS\t\\x4", "99999999999\t2\t3\tC0000001\t4\t1\tS", "+1\t2\t3\tC0000001\t4\t1\tS"));

class CEventStore : public ::testing::Test {
 protected:
  // Both files sit in a "log" folder under the test's own home; the store has to create the folder
  // itself.
  std::filesystem::path path() const { return std::filesystem::path(home_.m_path()) / "log" / "TMBase.Evt"; }
  std::filesystem::path old() const { return std::filesystem::path(home_.m_path()) / "log" / "TMBase.Evt.old"; }
  // m_append fills in record.number, but this helper drops the record and keeps only whether it
  // was taken.
  bool append(c_eventStore& store, std::vector<std::string> strings = {"x"}) {
    c_eventRecord record = sampleRecord(0xC00003E8u, std::move(strings));
    return store.m_append(record);
  }
  // Opening by the current file's path makes the reader cover the ".old" file too, so this yields
  // every number still kept.
  std::vector<std::uint32_t> readAll() {
    c_eventLogReader reader;
    EXPECT_TRUE(reader.m_openStore(path().string()));
    return numbersFrom(reader);
  }

  c_tempHome home_;
};

TEST_F(CEventStore, NumbersRecordsPerLogAcrossWriters) {
  {
    // The inner scope ends the first writer before the second opens, so numbering must come from
    // the file, not from the writer's memory.
    c_eventStore first(path().string(), 1 << 20);
    c_eventRecord record = sampleRecord(1, {"a"});
    ASSERT_TRUE(first.m_append(record));
    EXPECT_EQ(record.number, 1u);
    ASSERT_TRUE(append(first));
  }
  c_eventStore second(path().string(), 1 << 20);
  c_eventRecord record = sampleRecord(1, {"b"});
  ASSERT_TRUE(second.m_append(record));
  EXPECT_EQ(record.number, 3u);
  EXPECT_EQ(readAll(), upFrom(1, 3));
}

TEST_F(CEventStore, ATornLastLineIsSkippedByReadersAndCutOffByTheNextWriter) {
  c_eventStore store(path().string(), 1 << 20);
  ASSERT_TRUE(append(store));
  ASSERT_TRUE(append(store));
  // A third record cut off before its newline, as a writer that died mid-write would leave it.
  appendRaw(path(), "3\t1009843200\t1009843200\tC00003E8\t4\t1\tTM32_CO");
  EXPECT_EQ(readAll(), upFrom(1, 2));

  // A fresh writer numbers 3, after the last whole record. It must cut the torn bytes away, so
  // they are not glued in front of its own line.
  c_eventStore another(path().string(), 1 << 20);
  ASSERT_TRUE(append(another, {"after the tear"}));
  EXPECT_EQ(readAll(), upFrom(1, 3));
  const std::string content = readFile(path());
  EXPECT_EQ(content.find("TM32_CO\n"), std::string::npos);
  EXPECT_NE(content.find("after the tear\n"), std::string::npos);
}

// Two writers on one file in turn: each must read what the other added before picking a number, or
// the second "mine" would reuse 2.
TEST_F(CEventStore, AWriterNoticesRecordsOfAnotherWriterBeforeNumbering) {
  c_eventStore mine(path().string(), 1 << 20);
  c_eventStore theirs(path().string(), 1 << 20);
  ASSERT_TRUE(append(mine));
  ASSERT_TRUE(append(theirs));
  ASSERT_TRUE(append(mine));
  EXPECT_EQ(readAll(), upFrom(1, 3));
}

TEST_F(CEventStore, RollsOverAtHalfTheMaximumAndKeepsNumbering) {
  const std::string line = c_encodeEventRecord(sampleRecord(0xC00003E8u, {"x"}));
  // The maximum leaves a little more than one line per record, so about ten records fit under it
  // and five under half of it.
  c_eventStore store(path().string(), 10 * (line.size() + 2));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(append(store));
  ASSERT_TRUE(std::filesystem::exists(old()));
  EXPECT_LE(std::filesystem::file_size(path()), 5 * (line.size() + 2));
  EXPECT_LE(std::filesystem::file_size(old()), 5 * (line.size() + 2));
  // What the two files hold is one unbroken run ending at the newest record.
  const auto numbers = readAll();
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers, upFrom(numbers.front(), 12));
  // Above 1 means rolling over twice dropped the oldest records.
  EXPECT_GT(numbers.front(), 1u);
}

TEST_F(CEventStore, ANewFileAfterARolloverNumbersOnFromTheOldOne) {
  {
    c_eventStore store(path().string(), 1 << 20);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(append(store));
  }
  // A rollover done by hand: the current file is empty now, so the number must come from the last
  // record of ".old", which is 4.
  std::filesystem::rename(path(), old());
  c_eventStore store(path().string(), 1 << 20);
  c_eventRecord record = sampleRecord(1, {});
  ASSERT_TRUE(store.m_append(record));
  EXPECT_EQ(record.number, 5u);
}

TEST_F(CEventStore, FailsWhenTheStoreCannotBeMade) {
  std::filesystem::create_directories(std::filesystem::path(home_.m_path()) / "log");
  appendRaw(std::filesystem::path(home_.m_path()) / "log" / "blocker", "a file where a folder should be");
  // The store's folder would have to be made where a regular file already stands, so the store can
  // never be created.
  c_eventStore store((std::filesystem::path(home_.m_path()) / "log" / "blocker" / "TMBase.Evt").string(), 1 << 20);
  EXPECT_FALSE(append(store));
}

// A full disk refuses the record; once there is room again the log goes on, and
// no half record is left for the next writer to number from. The disk is a small
// file system of a child's own (root only).
TEST_F(CEventStore, AFullDiskRefusesTheRecordAndTheLogGoesOnWhenThereIsRoom) {
  // Mounting needs root; other users skip rather than fail.
  if (::geteuid() != 0) GTEST_SKIP() << "only root mounts a file system of its own";
  std::filesystem::create_directories(path().parent_path());
  const std::string folder = path().parent_path().string();
  const std::string filler = folder + "/filler";
  EXPECT_EQ(c_exitStatusInChild([&] {
              if (!c_mountFullFileSystem(folder.c_str(), filler.c_str())) return 2;
              c_eventStore store(path().string(), 1 << 20);
              // Both records must be refused on the full file system.
              if (append(store) || append(store)) return 3;
              std::filesystem::remove(filler);
              c_eventRecord record = sampleRecord(1, {"after"});
              // Taking number 1 and reading back only record 1 shows the failed writes left
              // nothing that the writer then counted.
              return store.m_append(record) && record.number == 1 && readAll() == upFrom(1, 1) ? 0 : 4;
            }),
            0)
      << "2: no file system of its own, 3: a record taken, 4: none after";
}

// A rollover whose rename fails loses nothing: the store grows past its size,
// says so once, and rolls over when it can, a further share of its size later.
TEST_F(CEventStore, ARolloverThatCannotRenameKeepsEveryRecordAndRollsOverLater) {
  const std::string line = c_encodeEventRecord(sampleRecord(0xC00003E8u, {"x"}));
  // The maximum leaves room for about eight lines, so a rollover is due after about four records.
  c_eventStore store(path().string(), 8 * (line.size() + 2));
  // A folder with something in it where the ".old" file goes: no rename replaces it.
  std::filesystem::create_directories(old() / "in the way");
  ::testing::internal::CaptureStderr();
  // All twelve records must be taken even though every rollover fails.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(append(store));
  // The exact capture shows the failure is said once over the twelve appends, not once per
  // attempt.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string(program_invocation_short_name) + ": the event store " + path().string() +
                " cannot roll over to " + old().string() + ": Is a directory; it grows past its size until it can\n");

  // Once the folder is gone, two more records are enough for the overgrown file to roll over.
  // Reading 1 to 14 shows the rename moved every record.
  std::filesystem::remove_all(old());
  ASSERT_TRUE(append(store));
  ASSERT_TRUE(append(store));
  EXPECT_TRUE(std::filesystem::is_regular_file(old()));
  EXPECT_EQ(readAll(), upFrom(1, 14));
}

// Only a regular file is a store. Whatever else stands at its path takes no record
// and holds up no writer, as a FIFO whose reader never reads (a stalled log
// shipper) did; a link into a missing folder makes none.
TEST_F(CEventStore, AStoreThatIsNoRegularFileTakesNoRecordAndNeverWaits) {
  std::filesystem::create_directories(path().parent_path());
  const std::filesystem::path missing = path().parent_path() / "gone";
  int stalledReader = -1;
  // Each entry makes one thing that is no regular file at the store's path.
  const std::vector<std::pair<const char*, std::function<void()>>> kinds = {
      {"FIFO", [&] {
         ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
         // O_NONBLOCK lets this reader open with no writer present. It never reads, so a writer
         // that opened the FIFO could fill it and block.
         stalledReader = ::open(path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       }},
      {"link into a missing folder", [&] { std::filesystem::create_symlink(missing / "TMBase.Evt", path()); }}};
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    make();
    // In a child, so that a writer that waits for ever can be ended: the records it got taken.
    EXPECT_EQ(c_exitStatusInChild([&] {
                // A maximum of 1 GiB rules out rollover; 200 records of 1000 bytes are more than a
                // pipe normally buffers.
                c_eventStore store(path().string(), 1u << 30);
                int taken = 0;
                for (int i = 0; i < 200; ++i) taken += append(store, {std::string(1000, 'x')}) ? 1 : 0;
                // The child's exit status is the number of records taken, which must be zero. The
                // failure message reads -1 as a child that had to be ended because it waited.
                return taken;
              }),
              0)
        << "-1: the writer waits";
    // The store must not have made the link's target folder.
    EXPECT_FALSE(std::filesystem::exists(missing));
    if (stalledReader >= 0) ::close(stalledReader);
    stalledReader = -1;
    // Clears the path for the next kind.
    std::filesystem::remove_all(path());
  }
}

// Another process that keeps the store locked (stopped, or hung) holds up no
// writer here: the records are refused within a bound, said once, and the log
// goes on when the lock is free, saying how many it lost. The child holds the lock until told, or for
// 30 s, so that a writer that waits for it ends the test rather than hangs it.
TEST_F(CEventStore, ALockHeldByAnotherProcessRefusesTheRecordsWithinABound) {
  c_eventStore store(path().string(), 1 << 20);
  // The file must exist before the child opens it to take the lock.
  ASSERT_TRUE(append(store));
  int ready[2], release[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A zeroed flock with l_len 0 covers the whole file. An open-file-description lock also
    // conflicts with this process's own other descriptors, so the parent's writer is shut out.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    const int fd = ::open(path().c_str(), O_RDWR | O_CLOEXEC);
    // Any failure ends the child with 2 before it says the lock is held.
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::write(ready[1], "l", 1) != 1) ::_exit(2);
    ::close(release[1]);
    // The parent closing release[1] wakes poll with POLLHUP, which counts as ready. After 30 s
    // without that, poll returns 0 and the child exits with 3.
    struct pollfd told {release[0], POLLIN, 0};
    ::_exit(::poll(&told, 1, 30000) == 1 ? 0 : 3);
  }
  ::close(release[0]);
  char locked = 0;
  // Waits until the child really holds the lock before any write is tried.
  ASSERT_EQ(::read(ready[0], &locked, 1), 1) << "the child took no lock";

  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(append(store));
  EXPECT_FALSE(append(store));
  // Both refusals must come back well before the child's 30 s, so the store does not wait for the
  // lock.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  struct flock held {};
  held.l_type = F_WRLCK;
  const int probe = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
  // F_OFD_GETLK leaves l_type as F_WRLCK only if a conflicting lock is still there. So the
  // refusals were not because the child's lock had already gone.
  ASSERT_EQ(::fcntl(probe, F_OFD_GETLK, &held), 0);
  EXPECT_EQ(held.l_type, F_WRLCK) << "the child no longer holds the lock";

  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(append(store));
  const std::string said = std::string(program_invocation_short_name) + ": the event store " + path().string();
  // Said once when locked and once on recovery, with the two refused records counted.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            said + " cannot be written: it is locked by another process; its records are dropped until it can\n" +
                said + " is written again; 2 records were lost meanwhile\n");
  // Only the record before the lock and the one after it were written.
  EXPECT_EQ(readAll(), upFrom(1, 2));
  for (int fd : {probe, ready[0], ready[1]}) ::close(fd);
}

// A store replaced while it is written says at once that it loses records, and
// why, and once a regular file is back, how many it lost. One that loses records
// again within a minute of saying so tells them only once the minute is over.
TEST_F(CEventStore, AStoreThatStartsLosingRecordsSaysSoAndHowManyWhenItIsWrittenAgain) {
  // A fixed clock controls the minute that spaces the loss reports.
  c_fixedClock clock(1009843200);
  // Each entry is a name, a way to stand something other than a regular file at the path, and the
  // reason the store must give.
  const std::vector<std::tuple<const char*, std::function<void()>, const char*>> replacements = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0); }, "not a regular file"},
      {"folder", [&] { std::filesystem::create_directory(path()); }, "Is a directory"},
      {"link to /dev/full", [&] { std::filesystem::create_symlink("/dev/full", path()); }, "not a regular file"}};
  c_eventStore store(path().string(), 1 << 20);
  ASSERT_TRUE(append(store));
  const std::string said = std::string(program_invocation_short_name) + ": the event store " + path().string();
  for (const auto& [kind, replace, reason] : replacements) {
    SCOPED_TRACE(kind);
    // Moving 60 s on before each round puts the previous report a full minute back, so each round
    // reports at once.
    clock.m_advance(60);
    // Removes the regular file so the replacement can take its place.
    std::filesystem::remove(path());
    replace();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(append(store));
    EXPECT_FALSE(append(store));
    // Clears the replacement; the next append makes a regular file again.
    std::filesystem::remove(path());
    EXPECT_TRUE(append(store));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              said + " cannot be written: " + reason + "; its records are dropped until it can\n" + said +
                  " is written again; 2 records were lost meanwhile\n");
  }
  ::testing::internal::CaptureStderr();
  // No clock advance since the last round's report, so this loss comes within the minute.
  std::filesystem::remove(path());
  std::filesystem::create_directory(path());
  EXPECT_FALSE(append(store));
  std::filesystem::remove(path());
  EXPECT_TRUE(append(store));
  // At 59 s the minute is not yet over and nothing is said.
  clock.m_advance(59);
  EXPECT_TRUE(append(store));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  clock.m_advance(1);
  ::testing::internal::CaptureStderr();
  // At exactly 60 s the held-back count comes out on the next record written, with "record"
  // singular for one.
  EXPECT_TRUE(append(store));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), said + " is written again; 1 record was lost meanwhile\n");
}

// Writes records directly, not through a store, so tests can lay out old and current files, gaps
// and damage as they need.
class CEventLogReader : public CEventStore {
 protected:
  // A store of `count` records written straight to the file.
  void writeRecords(const std::filesystem::path& file, std::uint32_t first, std::uint32_t count) {
    std::filesystem::create_directories(file.parent_path());
    std::string content;
    for (std::uint32_t n = first; n < first + count; ++n) {
      // The strings' length varies with n % 50, so lines have different lengths and byte offsets
      // do not line up by chance.
      c_eventRecord record = sampleRecord(0xC0000000u + n, {"record " + std::to_string(n), std::string(n % 50, 'p')});
      record.number = n;
      content += c_encodeEventRecord(record);
    }
    appendRaw(file, content);
  }
};

TEST_F(CEventLogReader, ReadsTheOldFileThenTheCurrentOne) {
  writeRecords(old(), 1, 5);
  writeRecords(path(), 6, 3);
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  std::uint32_t oldest = 0, newest = 0;
  // The range runs from the oldest record in ".old" to the newest in the current file.
  ASSERT_TRUE(reader.m_range(oldest, newest));
  EXPECT_EQ(oldest, 1u);
  EXPECT_EQ(newest, 8u);
  EXPECT_EQ(numbersFrom(reader), upFrom(1, 8));
}

TEST_F(CEventLogReader, AMissingStoreIsAnEmptyLogThatCanStillBeFollowed) {
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  std::uint32_t oldest = 0, newest = 0;
  // An empty log has no range and no record, yet the reader keeps watching the path.
  EXPECT_FALSE(reader.m_range(oldest, newest));
  c_eventRecord record;
  EXPECT_FALSE(reader.m_next(record));
  writeRecords(path(), 1, 2);
  // The same reader sees a file that appears after it was opened.
  EXPECT_EQ(numbersFrom(reader), upFrom(1, 2));
}

TEST_F(CEventLogReader, PositionsFromTheNewestEnd) {
  writeRecords(old(), 1, 4);
  writeRecords(path(), 5, 4);
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  // Seeking to the newest 3 stays in the current file (6 to 8). 6 reaches back into ".old" (3 to
  // 8). 100, more than there are, gives everything. m_seekEnd leaves nothing to read.
  ASSERT_TRUE(reader.m_seekNewest(3));
  EXPECT_EQ(numbersFrom(reader), upFrom(6, 8));
  ASSERT_TRUE(reader.m_seekNewest(6));
  EXPECT_EQ(numbersFrom(reader), upFrom(3, 8));
  ASSERT_TRUE(reader.m_seekNewest(100));
  EXPECT_EQ(numbersFrom(reader), upFrom(1, 8));
  ASSERT_TRUE(reader.m_seekEnd());
  EXPECT_TRUE(numbersFrom(reader).empty());
}

TEST_F(CEventLogReader, FindsARecordByNumberInALargeStore) {
  writeRecords(old(), 1, 3000);
  writeRecords(path(), 3001, 3000);
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  // Probes the first and last record of each file, next to the boundary, and points inside each.
  for (std::uint32_t wanted : {1u, 2u, 1499u, 3000u, 3001u, 4567u, 6000u}) {
    ASSERT_TRUE(reader.m_seekNumber(wanted));
    c_eventRecord record;
    ASSERT_TRUE(reader.m_next(record)) << wanted;
    EXPECT_EQ(record.number, wanted);
    EXPECT_EQ(record.strings[0], "record " + std::to_string(wanted));
  }
  // A number past the newest still seeks, but nothing follows it.
  ASSERT_TRUE(reader.m_seekNumber(6001));
  c_eventRecord record;
  EXPECT_FALSE(reader.m_next(record));
}

TEST_F(CEventLogReader, SkipsLinesThatAreNoRecord) {
  writeRecords(path(), 1, 2);
  // A garbage line, an empty line and a line of two tabs.
  appendRaw(path(), "garbage line\n\n\t\t\n");
  writeRecords(path(), 3, 1);
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  EXPECT_EQ(numbersFrom(reader), upFrom(1, 3));
  // Counting from the newest end counts records only, so the junk lines do not use up the count of
  // 2.
  ASSERT_TRUE(reader.m_seekNewest(2));
  EXPECT_EQ(numbersFrom(reader), upFrom(2, 3));
}

// A line longer than any record is damage, whichever way a store is read: the
// writer numbers on after the record before it, and counting from the newest end
// passes over it.
TEST_F(CEventLogReader, ALineBeyondTheLimitIsPassedOverFromTheNewestEnd) {
  writeRecords(path(), 1, 3);
  // The line is well past the limit, so any logic that looks back for the previous newline cannot
  // reach it.
  appendRaw(path(), std::string(c_storeLineLimit + 256 * 1024, 'g') + "\n");
  // A 1 GiB maximum keeps the huge line from setting off a rollover.
  c_eventStore store(path().string(), std::uint64_t{1} << 30);
  c_eventRecord record = sampleRecord(1, {"after the damage"});
  ASSERT_TRUE(store.m_append(record));
  EXPECT_EQ(record.number, 4u);
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  ASSERT_TRUE(reader.m_seekNewest(2));
  EXPECT_EQ(numbersFrom(reader), upFrom(3, 4));
  std::uint32_t oldest = 0, newest = 0;
  ASSERT_TRUE(reader.m_range(oldest, newest));
  EXPECT_EQ(newest, 4u);
}

TEST_F(CEventLogReader, AFollowingReaderWaitsForAWholeLine) {
  writeRecords(path(), 1, 1);
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  EXPECT_EQ(numbersFrom(reader), upFrom(1, 1));
  c_eventRecord second = sampleRecord(2, {"second"});
  second.number = 2;
  const std::string line = c_encodeEventRecord(second);
  // The first 10 bytes have no newline yet.
  appendRaw(path(), line.substr(0, 10));
  c_eventRecord record;
  // A line with no newline yet is no record; it must not be read early or dropped.
  EXPECT_FALSE(reader.m_next(record));
  appendRaw(path(), line.substr(10));
  // Once the line is whole, the same reader returns it complete.
  ASSERT_TRUE(reader.m_next(record));
  EXPECT_EQ(record, second);
}

TEST_F(CEventLogReader, AFollowingReaderGoesOnThroughARollover) {
  const std::string line = c_encodeEventRecord(sampleRecord(0xC00003E8u, {"x"}));
  // Room for about eight lines makes a rollover follow every few appends.
  c_eventStore store(path().string(), 8 * (line.size() + 2));
  ASSERT_TRUE(append(store));
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  std::vector<std::uint32_t> seen = numbersFrom(reader);
  // Rollovers happen between looks; a look must miss nothing that is still in
  // the current file or in the one it replaced.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(append(store));
    for (std::uint32_t n : numbersFrom(reader)) seen.push_back(n);
  }
  // One record before the loop plus 5 rounds of 3 gives 16, each seen once, in order.
  EXPECT_EQ(seen, upFrom(1, 16));
}

// Two rollovers between two looks: the file read so far is read to its end from
// the descriptor still open, the ".old" file it never saw is read whole, then the
// new file; each record once, in order.
TEST_F(CEventLogReader, AFollowingReaderReadsTheOldFileThatTwoRolloversLeft) {
  writeRecords(path(), 1, 3);
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  EXPECT_EQ(numbersFrom(reader), upFrom(1, 3));
  writeRecords(path(), 4, 1);
  // The first rename moves the file the reader has open to ".old"; its descriptor still points to
  // it.
  std::filesystem::rename(path(), old());
  writeRecords(path(), 5, 2);
  // The second rename replaces that ".old" with the file holding 5 and 6, which the reader never
  // had open.
  std::filesystem::rename(path(), old());
  writeRecords(path(), 7, 2);
  // 4 comes from the old descriptor, 5 and 6 from the new ".old", and 7 and 8 from the current
  // file.
  EXPECT_EQ(numbersFrom(reader), upFrom(4, 8));
  writeRecords(path(), 9, 1);
  EXPECT_EQ(numbersFrom(reader), upFrom(9, 9));
}

// A store cut back in place (emptied, or cut to its first records) and written on:
// what the writer put after the cut is read, however long the file has grown
// again by the next look, and nothing that was read before is read twice.
TEST_F(CEventLogReader, AFollowingReaderTakesUpAStoreCutBackInPlace) {
  struct Cut {
    std::uintmax_t keptRecords;
    std::uint32_t firstNew;
    std::uint32_t newCount;
  };
  // Emptied then refilled shorter than before; emptied then refilled past its old length; cut to
  // two records then a short addition; cut to two then a long one.
  for (const Cut& cut : {Cut{0, 1, 2}, Cut{0, 6, 9}, Cut{2, 3, 2}, Cut{2, 3, 8}}) {
    std::filesystem::remove(path());
    writeRecords(path(), 1, 5);
    c_eventLogReader reader;
    ASSERT_TRUE(reader.m_openStore(path().string()));
    ASSERT_EQ(numbersFrom(reader), upFrom(1, 5));
    const std::string content = readFile(path());
    std::size_t keptBytes = 0;
    // Steps past one newline per kept record, so keptBytes is the offset just after the last kept
    // line.
    for (std::uintmax_t i = 0; i < cut.keptRecords; ++i) keptBytes = content.find('\n', keptBytes) + 1;
    std::filesystem::resize_file(path(), keptBytes);
    // Other strings than the records first written, as a writer's would be.
    std::string added;
    for (std::uint32_t n = cut.firstNew; n < cut.firstNew + cut.newCount; ++n) {
      c_eventRecord record = sampleRecord(0xC0000000u + n, {"after the cut", std::string(n, 'q')});
      record.number = n;
      added += c_encodeEventRecord(record);
    }
    appendRaw(path(), added);
    // Exactly the records added after the cut, whether the file ended shorter or longer than the
    // reader's last position.
    EXPECT_EQ(numbersFrom(reader), upFrom(cut.firstNew, cut.firstNew + cut.newCount - 1))
        << cut.keptRecords << " kept, " << cut.newCount << " new";
  }
}

// On a damaged store a stray line that begins like a record counts for nothing,
// and numbers that run backwards are taken in file order.
TEST_F(CEventLogReader, ADamagedStoreIsSearchedInFileOrderByWholeRecords) {
  // Starts with a number like a record but has too few fields to be one.
  appendRaw(path(), "900\tnot a record\n");
  writeRecords(path(), 10, 3);
  writeRecords(path(), 7, 2);
  appendRaw(path(), "950\tnot a record either\n");
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openStore(path().string()));
  std::uint32_t oldest = 0, newest = 0;
  ASSERT_TRUE(reader.m_range(oldest, newest));
  // Oldest and newest are the first and last whole records in file order, not the smallest and
  // largest numbers.
  EXPECT_EQ(oldest, 10u);
  EXPECT_EQ(newest, 8u);
  ASSERT_TRUE(reader.m_seekNumber(11));
  // The seek lands on the first whole record, in file order, whose number is at least the one
  // asked for: 11 for 11, and for 8 the very first record, 10.
  EXPECT_EQ(numbersFrom(reader), (std::vector<std::uint32_t>{11, 12, 7, 8}));
  ASSERT_TRUE(reader.m_seekNumber(8));
  EXPECT_EQ(numbersFrom(reader), (std::vector<std::uint32_t>{10, 11, 12, 7, 8}));
  c_eventStore store(path().string(), 1 << 20);
  c_eventRecord record = sampleRecord(1, {"numbered after the last whole record"});
  ASSERT_TRUE(store.m_append(record));
  // The writer numbers after the last whole record (8), not after the stray 950 or the largest
  // number, 12.
  EXPECT_EQ(record.number, 9u);
}

class CEventLogRegistry : public ::testing::Test {
 protected:
  // A log's key is the root key, a backslash, then the log name.
  static std::string logKey(const std::string& log) { return std::string(c_eventLog::registryRoot) + "\\" + log; }
  // Registers a log key with its file as an expandable string and a 0x20000000 maximum, and one
  // subkey per source.
  void registerLog(const std::string& log, const std::string& file, const std::vector<std::string>& sources) {
    ASSERT_TRUE(c_registry::m_createKey(logKey(log)));
    ASSERT_TRUE(c_registry::m_setValue(logKey(log), "File", c_registryValue::m_expandString(file)));
    ASSERT_TRUE(c_registry::m_setValue(logKey(log), "MaxSize", c_registryValue::m_dword(0x20000000)));
    for (const std::string& source : sources) ASSERT_TRUE(c_registry::m_createKey(logKey(log) + "\\" + source));
  }

  c_tempHome home_;
};

TEST_F(CEventLogRegistry, ASourceWithoutARegisteredLogWritesToApplication) {
  c_eventSource source("TM32_CORE");
  // With no registered log naming the source, the source uses Application.
  EXPECT_EQ(source.m_logName(), "Application");
  ASSERT_TRUE(source.m_report(c_eventRecord::warning, 1, 0xC00027DCu, {"12"}));
  c_eventLogReader reader;
  ASSERT_TRUE(reader.m_openLog("Application"));
  c_eventRecord record;
  ASSERT_TRUE(reader.m_next(record));
  EXPECT_EQ(record.source, "TM32_CORE");
  EXPECT_EQ(record.strings, std::vector<std::string>{"12"});
  // With no file registered, the store goes under the home's state/tm/eventlog folder.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(home_.m_pathOf("state/tm")) / "eventlog" / "Application.Evt"));
}

TEST_F(CEventLogRegistry, ARegisteredSourceWritesToItsLogFileUnderTmHome) {
  registerLog("TM32_TMBase", "%TM_HOME%\\run\\log\\TM32_TMBase.Evt", {"TM32_CORE", "TM32_LHTC"});
  registerLog("TM32_TMTele", "%TM_HOME%\\run\\log\\TM32_TMTele.Evt", {"TM32_TCTM"});
  // The lower-case name still finds TM32_LHTC under TM32_TMBase, so source lookup ignores case.
  c_eventSource source("tm32_lhtc");
  EXPECT_EQ(source.m_logName(), "TM32_TMBase");
  ASSERT_TRUE(source.m_report(c_eventRecord::error, 1, 0xC0000FA0u, {"a", "b"}));
  c_eventSource telegrams("TM32_TCTM");
  ASSERT_TRUE(telegrams.m_report(c_eventRecord::auditSuccess, 0, 0xC00003E8u, {"TCTM01...\n"}));
  // The file keeps the source as the caller spelled it. %TM_HOME% and the backslashes became a
  // path under the test's home.
  EXPECT_NE(readFile(std::filesystem::path(home_.m_path()) / "run/log/TM32_TMBase.Evt").find("\ttm32_lhtc\ta\tb\n"), std::string::npos);
  // The newline in the telegram is written as the escape \n, so the record stays on one line.
  EXPECT_NE(readFile(std::filesystem::path(home_.m_path()) / "run/log/TM32_TMTele.Evt").find("\tTM32_TCTM\tTCTM01...\\n\n"), std::string::npos);

  c_eventLogReader reader;
  EXPECT_TRUE(reader.m_openLog("TM32_TMBase"));
  // An unregistered log name is refused, and so is one that climbs out with "../".
  EXPECT_FALSE(reader.m_openLog("TM33_TMBase"));
  EXPECT_FALSE(reader.m_openLog("../TM32_TMBase"));
}

TEST_F(CEventLogRegistry, AnEmptyTmHomeNeverNamesAPathUnderRoot) {
  registerLog("TMBase", "%TM_HOME%\\run\\log\\TMBase.Evt", {"CORE"});
  ::setenv("TM_HOME", "", 1);
  std::string path;
  ASSERT_TRUE(c_eventLog::m_storePath("TMBase", path));
  // The fallback is the same place an unregistered log uses.
  EXPECT_EQ(path, (std::filesystem::path(home_.m_pathOf("state/tm")) / "eventlog" / "TMBase.Evt").string());
  c_eventSource source("CORE");
  EXPECT_TRUE(source.m_report(c_eventRecord::information, 1, 1, {}));
}

TEST_F(CEventLogRegistry, TheMaximumSizeComesFromTheLogKey) {
  registerLog("TMBase", "%TM_HOME%\\run\\log\\TMBase.Evt", {});
  // The value comes from the log's MaxSize; a log with no key gets the default.
  EXPECT_EQ(c_eventLog::m_maxSize("TMBase"), 0x20000000u);
  EXPECT_EQ(c_eventLog::m_maxSize("Application"), c_eventLog::defaultMaxSize);
}

}  // namespace
