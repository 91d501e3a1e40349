/*
 * Exercises the per-item trace file: where CTM_BIT_trace puts it (under the segment folder, in a
 * group folder named by the id's seventh and eighth characters), what one record line holds, which
 * ids and folders it refuses, how it erases, cuts and escapes, and how failed writes and lost
 * records are told. A second fixture checks findLastTraceNumber's scan of those group folders.
 * Both fixtures build on CTM_trackingTest. Its home_ folder, its recorder_ of logged events and
 * its file helpers are what the tests read back, counting or clearing events by id as each test
 * needs.
 */
#include "tracking/ctm_bit_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tracking/tracking_fixture.h"

namespace fs = std::filesystem;

// Fixture for the file side of CTM_BIT_trace. It adds only the path that a given id's file must
// have.
class TraceFileTest : public CTM_trackingTest {
 protected:
  // Rebuilds the expected path by hand: characters 6 and 7 of the id name the group folder, so
  // W3212345678 lands in segmentFolder()/45/W3212345678.trc.
  fs::path traceFile(const std::string& bitId) const { return segmentFolder() / bitId.substr(6, 2) / (bitId + ".trc"); }
};

TEST_F(TraceFileTest, OpensTheFileOfTheIdGroupAndCreatesEveryMissingFolder) {
  // The last constructor argument is the erase-on-close flag. It is false here, so the file stays
  // after the trace closes.
  CTM_BIT_trace trace("TM32", "LS001", "W3212345678", false);
  ASSERT_TRUE(trace.m_isOpen());
  const fs::path file = traceFile("W3212345678");
  // 45 is the seventh and eighth character of the id, so the group folder follows the id and not
  // the clock.
  EXPECT_EQ(file.parent_path().filename(), "45");
  EXPECT_TRUE(fs::is_regular_file(file));
  // The description separates its fields by two blanks and ends with the full file path.
  EXPECT_EQ(trace.m_getDescription(),
            "TM: TM32  LS: LS001  BIT: W3212345678  File: " + file.string());

  // The installation brings run/log; the levels below it are made here.
  auto created = recorder_.m_eventsWithId(ev::TRACE_DIRECTORY_CREATED);
  // The fixture leaves run/log in place, so three levels are made and reported from the top down:
  // TM32, then LS001, then the group folder.
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[0].strings, std::vector<std::string>{(home_ / "run" / "log" / "TM32").string()});
  EXPECT_EQ(created[2].strings, std::vector<std::string>{file.parent_path().string()});
  // One open gives one TRACE_OPENED event, whose only argument is the file path.
  ASSERT_EQ(recorder_.m_count(ev::TRACE_OPENED), 1u);
  EXPECT_EQ(recorder_.m_eventsWithId(ev::TRACE_OPENED)[0].strings, std::vector<std::string>{file.string()});
}

TEST_F(TraceFileTest, RecordIsLocalTimeMarkKindAndTextOnOneLine) {
  CTM_BIT_trace trace("TM32", "LS001", "W3212300042", false);
  // Mark markExternal prints as E and kind 0 prints as ENTER. Each call returns true when its line
  // was written.
  EXPECT_TRUE(trace.writeTraceRecord(CTM_BIT_trace::markExternal, 0, "TP=(LS001TP0001)"));
  // Kind 6 prints as DIV. A tab inside the text is written as it is, so the record gains another
  // tab-separated field.
  EXPECT_TRUE(trace.writeTraceRecord(CTM_BIT_trace::markInternal, 6, "TP=(LS001TP0001)\tLS001EX01 jam"));
  // Each record joins localNowText (the fixture's clock text), the mark, the kind and the text
  // with tabs, and ends with a line feed.
  EXPECT_EQ(contentsOf(traceFile("W3212300042")),
            std::string(localNowText) + "\tE\tENTER\tTP=(LS001TP0001)\n" + localNowText +
                "\tI\tDIV\tTP=(LS001TP0001)\tLS001EX01 jam\n");
}

TEST_F(TraceFileTest, KindAndMarkNamesAndTheirUnknownForms) {
  // The position in this array is the kind number, so the numbers in the other tests read off it:
  // 1 is EXIT, 6 is DIV and 22 is BIT.
  const char* expected[] = {"ENTER",     "EXIT",        "TRS",
                            "OSIZE",     "GARB",        "TLATE",
                            "DIV",       "NOT_DIV",     "INSUFFICIENT_INFO",
                            "UNAVAILABLE_OUTPUT",       "UNAVAILABLE_BUFFER",
                            "UNKNOWN_DESTINATION",      "UNEXPECTED",
                            "MISSING",   "UNKNOWN",     "SELECT",
                            "NO_READ",   "CODING_TERMINAL",
                            "SCN",       "SCR",         "SIZE",
                            "TRACE",     "BIT",         "FSC",
                            "EOD",       "CLEAN_UP"};
  for (int kind = 0; kind < 26; ++kind) EXPECT_STREQ(CTM_BIT_trace::kindName(kind), expected[kind]) << kind;
  EXPECT_STREQ(CTM_BIT_trace::kindName(26), "???");
  EXPECT_STREQ(CTM_BIT_trace::kindName(-1), "???");
  EXPECT_STREQ(CTM_BIT_trace::markName(0), "I");
  EXPECT_STREQ(CTM_BIT_trace::markName(1), "E");
  EXPECT_STREQ(CTM_BIT_trace::markName(2), "?");
  EXPECT_STREQ(CTM_BIT_trace::markName(-1), "?");
}

TEST_F(TraceFileTest, SecondTraceOfTheSameIdAppends) {
  {
    // The inner scope closes the first trace before the second opens the same file.
    CTM_BIT_trace first("TM32", "LS001", "W3212300042", false);
    first.writeTraceRecord(1, 0, "first");
  }
  CTM_BIT_trace second("TM32", "LS001", "W3212300042", false);
  second.writeTraceRecord(1, 1, "second");
  // Two lines prove that the second open appended instead of truncating what the first wrote.
  auto lines = linesOf(traceFile("W3212300042"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\tENTER\tfirst"), std::string::npos);
  EXPECT_NE(lines[1].find("\tEXIT\tsecond"), std::string::npos);
}

TEST_F(TraceFileTest, IdOfTenCharactersGivesTheConsoleLineAndNoFile) {
  // The refusal goes to standard output, which is captured so that its exact line can be checked.
  testing::internal::CaptureStdout();
  CTM_BIT_trace trace("TM32", "LS001", "W321230004", false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: CTM_BIT_trace::m_init: length of BIT_ID (W321230004) is not OK.\n");
  // A refused id leaves the trace closed and every write false, and not even the TM folder is
  // made.
  EXPECT_FALSE(trace.m_isOpen());
  EXPECT_FALSE(trace.writeTraceRecord(1, 0, "lost"));
  EXPECT_FALSE(fs::exists(home_ / "run" / "log" / "TM32"));
}

// One refused combination. name labels the generated test, the three ids go to the constructor,
// and what is the first argument that the TRACE_ID_REFUSED event must carry.
struct RefusedIds {
  const char* name;
  const char* tm;
  const char* ls;
  const char* bit;
  const char* what;
};

// Parameterised over RefusedIds while keeping TraceFileTest's folders and helpers.
class RefusedIdTest : public TraceFileTest, public testing::WithParamInterface<RefusedIds> {};

TEST_P(RefusedIdTest, IdThatIsNoPlainNameLeavesTheItemWithoutTraceAndSaysWhy) {
  const RefusedIds& ids = GetParam();
  // Even with the erase flag set, a refused id leaves nothing to erase.
  CTM_BIT_trace trace(ids.tm, ids.ls, ids.bit, true);
  EXPECT_FALSE(trace.m_isOpen());
  EXPECT_FALSE(trace.writeTraceRecord(1, 0, "lost"));
  auto refused = recorder_.m_eventsWithId(ev::TRACE_ID_REFUSED);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].strings.at(0), ids.what);
  // The second event argument holds the refused value. It must carry no line feed, even for
  // SegmentLineFeed, so that the event stays on one line.
  EXPECT_EQ(refused[0].strings.at(1).find('\n'), std::string::npos);
  EXPECT_FALSE(fs::exists(home_ / "run" / "log" / "TM32"));
}

// Each id here is empty, a dot name, or holds a slash, a blank, a line feed or a dot, so none is a
// single plain folder or file name. The lambda turns each name member into its test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Ids, RefusedIdTest,
    testing::Values(RefusedIds{"TmParent", "..", "LS001", "W3212300042", "TM id"},
                    RefusedIds{"TmSlash", "TM/32", "LS001", "W3212300042", "TM id"},
                    RefusedIds{"TmEmpty", "", "LS001", "W3212300042", "TM id"},
                    RefusedIds{"SegmentDot", "TM32", ".", "W3212300042", "segment id"},
                    RefusedIds{"SegmentBlank", "TM32", "LS 1", "W3212300042", "segment id"},
                    RefusedIds{"SegmentLineFeed", "TM32", "LS\n1", "W3212300042", "segment id"},
                    RefusedIds{"BitSlash", "TM32", "LS001", "W32/2300042", "BIT_ID"},
                    RefusedIds{"BitDot", "TM32", "LS001", "W3212300.42", "BIT_ID"}),
    [](const testing::TestParamInfo<RefusedIds>& info) { return std::string(info.param.name); });

TEST_F(TraceFileTest, UnderscoreAndHyphenArePlainNames) {
  // Underscore and hyphen are allowed in the TM and segment ids. The group folder of W3212300042
  // is 00.
  CTM_BIT_trace trace("TM_32", "LS-01", "W3212300042", false);
  EXPECT_TRUE(trace.m_isOpen());
  EXPECT_TRUE(fs::exists(home_ / "run/log/TM_32/LS-01/00/W3212300042.trc"));
}

TEST_F(TraceFileTest, InstallationWithoutHomeOpensNothing) {
  // Forgetting the configuration leaves no home folder, which the open reports as
  // CFG_TM_HOME_NOT_SET.
  CTM_config::m_resetForTest();
  CTM_BIT_trace trace("TM32", "LS001", "W3212300042", false);
  EXPECT_FALSE(trace.m_isOpen());
  EXPECT_EQ(recorder_.m_count(ev::CFG_TM_HOME_NOT_SET), 1u);

  ::setenv("TM_HOME", "", 1);
  EXPECT_FALSE(CTM_config::m_init("TM32"));
  CTM_BIT_trace again("TM32", "LS001", "W3212300042", false);
  EXPECT_FALSE(again.m_isOpen());
  EXPECT_FALSE(fs::exists("/run/log/TM32"));
}

TEST_F(TraceFileTest, LevelThatIsNoFolderIsReportedWithItsPath) {
  // A plain file sits where the TM level's folder belongs.
  writeFile(home_ / "run" / "log" / "TM32", "not a folder");
  CTM_BIT_trace trace("TM32", "LS001", "W3212300042", false);
  EXPECT_FALSE(trace.m_isOpen());
  auto unusable = recorder_.m_eventsWithId(ev::TRACE_DIRECTORY_UNUSABLE);
  ASSERT_EQ(unusable.size(), 1u);
  // The event names the level that could not be used, not the file that was wanted.
  EXPECT_EQ(unusable[0].strings, std::vector<std::string>{(home_ / "run" / "log" / "TM32").string()});
}

TEST_F(TraceFileTest, VanishedHomeFolderIsReportedAndNotCreated) {
  // The home folder is moved away only while the trace opens and is put back at once, so the
  // fixture can still clean it up.
  const fs::path moved = home_.string() + ".moved";
  fs::rename(home_, moved);
  CTM_BIT_trace trace("TM32", "LS001", "W3212300042", false);
  fs::rename(moved, home_);
  EXPECT_FALSE(trace.m_isOpen());
  ASSERT_EQ(recorder_.m_count(ev::TRACE_DIRECTORY_UNUSABLE), 1u);
  EXPECT_EQ(recorder_.m_eventsWithId(ev::TRACE_DIRECTORY_UNUSABLE)[0].strings,
            std::vector<std::string>{home_.string()});
  // A missing home is reported with its own path, and neither it nor anything below it is
  // recreated.
  EXPECT_FALSE(fs::exists(home_ / "run" / "log" / "TM32"));
}

// A folder that files were opened in before may go away: the next bag's open
// walks the levels again, as a first open does, and says what it made or could not use.
TEST_F(TraceFileTest, AFolderThatWentAwayIsWalkedAgainAtTheNextOpen) {
  // The group folder is removed after a first open, so the next open in the same group must find
  // it gone.
  const fs::path folder = traceFile("W3212300042").parent_path();
  ASSERT_TRUE(CTM_BIT_trace("TM32", "LS001", "W3212300042", false).m_isOpen());
  fs::remove_all(folder);
  recorder_.m_clear();
  // Only the group level is missing, so a single TRACE_DIRECTORY_CREATED event follows.
  EXPECT_TRUE(CTM_BIT_trace("TM32", "LS001", "W3212300043", false).m_isOpen());
  EXPECT_EQ(recorder_.m_eventsWithId(ev::TRACE_DIRECTORY_CREATED).size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(traceFile("W3212300043")));

  fs::remove_all(segmentFolder());
  // Now the segment level is a plain file, so no open below it can succeed.
  writeFile(segmentFolder(), "not a folder");
  recorder_.m_clear();
  testing::internal::CaptureStderr();
  CTM_BIT_trace refused("TM32", "LS001", "W3212300044", false);
  // The folder's loss goes to standard error, prefixed by the program's short name and carrying
  // the system's error text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(program_invocation_short_name) + ": the trace folder " + segmentFolder().string() +
                " cannot be written: Not a directory; its records are dropped until it can\n");
  EXPECT_FALSE(refused.m_isOpen());
  // With no file, the description ends right after "File: ".
  EXPECT_EQ(refused.m_getDescription(), "TM: TM32  LS: LS001  BIT: W3212300044  File: ");
  ASSERT_EQ(recorder_.m_count(ev::TRACE_DIRECTORY_UNUSABLE), 1u);
  EXPECT_EQ(recorder_.m_eventsWithId(ev::TRACE_DIRECTORY_UNUSABLE)[0].strings,
            std::vector<std::string>{segmentFolder().string()});
  // The failure is put down to the folder only, not to a trace file.
  EXPECT_EQ(recorder_.m_count(ev::TRACE_FILE_INVALID), 0u);
}

TEST_F(TraceFileTest, EraseRemovesAFileThisTraceCreated) {
  {
    // Erase flag set: closing must undo what this trace added.
    CTM_BIT_trace trace("TM32", "LS001", "W3212300042", true);
    trace.writeTraceRecord(1, 0, "announced");
  }
  // The file did not exist before this trace, so erasing removes it altogether.
  EXPECT_FALSE(fs::exists(traceFile("W3212300042")));
  EXPECT_EQ(recorder_.m_count(ev::TRACE_REMOVED), 1u);
}

TEST_F(TraceFileTest, EraseOfAnOlderFileKeepsWhatItHeldBefore) {
  // A record written before this trace opened the file. It must survive the erase.
  const std::string older = "2023-05-02 09:00:00\tE\tENTER\tTP=(LS001TP0001)\n";
  writeFile(traceFile("W3212300042"), older);
  {
    CTM_BIT_trace trace("TM32", "LS001", "W3212300042", true);
    trace.writeTraceRecord(1, 0, "announced this year");
  }
  // Erasing cuts the file back to its size at open, reported as TRACE_TRUNCATED, instead of
  // removing it.
  EXPECT_EQ(contentsOf(traceFile("W3212300042")), older);
  EXPECT_EQ(recorder_.m_count(ev::TRACE_TRUNCATED), 1u);
  EXPECT_EQ(recorder_.m_count(ev::TRACE_REMOVED), 0u);
}

TEST_F(TraceFileTest, ClearedEraseFlagKeepsTheFile) {
  {
    CTM_BIT_trace trace("TM32", "LS001", "W3212300042", true);
    trace.writeTraceRecord(1, 0, "seen");
    // Clearing the flag before the trace closes keeps the record.
    trace.m_setEraseOnClose(false);
  }
  EXPECT_EQ(linesOf(traceFile("W3212300042")).size(), 1u);
}

TEST_F(TraceFileTest, LongOrMultiLineTextStaysOneRecordOfAtMost999Characters) {
  CTM_BIT_trace trace("TM32", "LS001", "W3212300042", false);
  // Kind 22 is BIT. The 2000 characters are cut so that the whole line is exactly maxRecordLength
  // long.
  trace.writeTraceRecord(0, 22, std::string(2000, 'A'));
  // Line feed and carriage return become two-character escapes, while the tab stays a tab.
  trace.writeTraceRecord(0, 6, "TP=(X)\tjam\nat\rexit");
  // Each 0x01 byte becomes a four-character escape, so 1200 of them far exceed the limit.
  trace.writeTraceRecord(0, 6, std::string(1200, '\x01'));
  auto lines = linesOf(traceFile("W3212300042"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), CTM_BIT_trace::maxRecordLength);
  EXPECT_EQ(lines[1], std::string(localNowText) + "\tI\tDIV\tTP=(X)\tjam\\nat\\rexit");
  // Control bytes are cut only between whole escapes.
  const std::string prefix = std::string(localNowText) + "\tI\tDIV\t";
  ASSERT_LE(lines[2].size(), CTM_BIT_trace::maxRecordLength);
  // Only whole four-character escapes may remain after the prefix, so the kept text is a multiple
  // of four long.
  EXPECT_EQ((lines[2].size() - prefix.size()) % 4, 0u);
  EXPECT_EQ(lines[2].substr(lines[2].size() - 4), "\\x01");
}

// Whether the text ends inside an escape: a backslash without all of its escape.
bool endsInsideAnEscape(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    const std::size_t length = i + 1 < text.size() && text[i + 1] == 'x' ? 4 : 2;
    if (i + length > text.size()) return true;
    i += length;
  }
  return false;
}

// Leads of every length move the cut across every byte of the escapes and
// characters that follow, so no boundary is met by chance.
TEST_F(TraceFileTest, ACutRecordEndsOnAWholeEscapeOrCharacterWhereverTheCutFalls) {
  CTM_BIT_trace trace("TM32", "LS001", "W3212300042", false);
  std::string repeated;
  // Each unit escapes to eight bytes: the control byte becomes four, the backslash becomes two,
  // and the two bytes of the UTF-8 character are kept as they are.
  for (int i = 0; i < 200; ++i) repeated += "\x01\\\xC3\xBC";
  // Outside text comes escaped, as the callers hand it in.
  for (std::size_t lead = 0; lead < 8; ++lead)
    trace.writeTraceRecord(0, 6, std::string(lead, 'A') + CTM_BIT_trace::m_escape(repeated));
  const auto lines = linesOf(traceFile("W3212300042"));
  ASSERT_EQ(lines.size(), 8u);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), CTM_BIT_trace::maxRecordLength);
    // The nearest whole boundary is at most three bytes back, so a line shortened by four or more
    // bytes was cut too far.
    ASSERT_GT(line.size(), CTM_BIT_trace::maxRecordLength - 4) << "cut more than one escape short";
    EXPECT_FALSE(endsInsideAnEscape(line)) << line.substr(line.size() - 8);
    // Lead bytes of UTF-8 multibyte characters are 0xC0 or above, so a line ending on one would
    // split a character.
    EXPECT_LT(static_cast<unsigned char>(line.back()), 0xC0) << "ends in the first byte of a character";
  }
}

TEST_F(TraceFileTest, EscapeMakesOutsideTextOneLine) {
  // Backslash, tab, line feed and carriage return get short escapes. DEL and other control bytes
  // become backslash, x and two upper-case hex digits. The literal is split so that f is not read
  // as part of the hex escape.
  EXPECT_EQ(CTM_BIT_trace::m_escape("a\\b\tc\nd\re\x7f" "f\x01"), "a\\\\b\\tc\\nd\\re\\x7Ff\\x01");
  // Bytes above 0x7F pass unchanged, so UTF-8 text stays readable.
  EXPECT_EQ(CTM_BIT_trace::m_escape("M\xC3\xBCller"), "M\xC3\xBCller");
}

TEST_F(TraceFileTest, FullDiskFailsEveryWriteButIsReportedOncePerFile) {
  const fs::path file = traceFile("W3212300042");
  fs::create_directories(file.parent_path());
  // The open succeeds on /dev/full, but every write to it fails with no space left.
  fs::create_symlink("/dev/full", file);
  CTM_BIT_trace trace("TM32", "LS001", "W3212300042", false);
  ASSERT_TRUE(trace.m_isOpen());
  EXPECT_FALSE(trace.writeTraceRecord(1, 0, "first"));
  EXPECT_FALSE(trace.writeTraceRecord(1, 1, "second"));
  auto failures = recorder_.m_eventsWithId(ev::TRACE_WRITE_FAILED);
  // Two failed writes on one trace give one event, carrying the path and a non-empty error text.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].strings.at(0), file.string());
  EXPECT_FALSE(failures[0].strings.at(1).empty());

  CTM_BIT_trace another("TM32", "LS001", "W3212300042", false);
  EXPECT_FALSE(another.writeTraceRecord(1, 0, "third"));
  // A new trace of the same file reports its own first failure again.
  EXPECT_EQ(recorder_.m_count(ev::TRACE_WRITE_FAILED), 2u);
}

// A segment's folder that loses trace records, to writes that fail or to a bag
// tracked without a file as none could be made, says so on standard error and
// as an event, and once a record is written there again, how many it lost.
TEST_F(TraceFileTest, ASegmentLosingTraceRecordsSaysSoAndHowManyWhenItIsWrittenAgain) {
  // A folder takes the file's name, so that trace is tracked without a file.
  fs::create_directories(traceFile("W3212300041"));  // in the way of the file
  fs::create_symlink("/dev/full", traceFile("W3212300042"));
  const std::string folder = segmentFolder().string();
  const std::string said = std::string(program_invocation_short_name) + ": the trace folder " + folder;
  testing::internal::CaptureStderr();
  CTM_BIT_trace onFullDisk("TM32", "LS001", "W3212300042", false);
  EXPECT_FALSE(onFullDisk.writeTraceRecord(1, 0, "lost"));
  CTM_BIT_trace withoutFile("TM32", "LS001", "W3212300041", false);
  EXPECT_FALSE(withoutFile.writeTraceRecord(1, 0, "lost"));
  EXPECT_FALSE(withoutFile.writeTraceRecord(1, 1, "lost"));
  CTM_BIT_trace written("TM32", "LS001", "W3212300043", false);
  EXPECT_TRUE(written.writeTraceRecord(1, 0, "kept"));
  EXPECT_TRUE(written.writeTraceRecord(1, 1, "kept"));
  // The folder's trouble is told once, at the first loss. The three losses are onFullDisk's one
  // and withoutFile's two. The first write that works says so with that count, and the second
  // write adds nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            said + " cannot be written: No space left on device; its records are dropped until it can\n" + said +
                " is written again; 3 records were lost meanwhile\n");
  const auto lost = recorder_.m_eventsWithId(ev::TRACE_RECORDS_LOST);
  ASSERT_EQ(lost.size(), 1u);
  // The loss event carries the folder and the error text of the first failure.
  EXPECT_EQ(lost[0].strings, (std::vector<std::string>{folder, "No space left on device"}));
  const auto again = recorder_.m_eventsWithId(ev::TRACE_WRITTEN_AGAIN);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].strings, (std::vector<std::string>{folder, "3"}));
}

class TraceNumberScanTest : public CTM_trackingTest {
 protected:
  // Puts an empty file into the given group folder of the segment.
  void addFile(const std::string& folder, const std::string& name) { writeFile(segmentFolder() / folder / name, ""); }
};

TEST_F(TraceNumberScanTest, HighestNumberOfTheHighestFolderWithAMatch) {
  // Folder 00 gets numbers 0 to 41, all below the single file in 01.
  for (int n = 0; n <= 41; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "W3212300%03d.trc", n);
    addFile("00", name);
  }
  addFile("01", "W3212301000.trc");
  addFile("02", "W3212402999.trc");  // another day
  addFile("03", "W3212303abc.trc");  // no number
  addFile("04", "W3212305000.trc");  // not of its folder
  addFile("05", "W3212305001.20230502.trc");  // an older file kept aside
  int last = 0;
  // The prefix has six characters, and a match is the prefix plus five characters plus .trc, as
  // the scan's started event shows.
  EXPECT_TRUE(CTM_BIT_trace::findLastTraceNumber("TM32", "LS001", "W32123", last));
  // The files in folders 02 to 05 do not count: 05's name has more before .trc, 04's file carries
  // group 05 in its name, 03 has no digits and 02 has another prefix. So 01 holds the highest
  // matching file, and its five digits 01000 give 1000.
  EXPECT_EQ(last, 1000);
  auto found = recorder_.m_eventsWithId(ev::TRACE_SCAN_FOUND);
  ASSERT_EQ(found.size(), 1u);
  const std::string lastFile = (segmentFolder() / "01" / "W3212301000.trc").string();
  EXPECT_EQ(found[0].strings, (std::vector<std::string>{lastFile, "1000"}));
  ASSERT_EQ(recorder_.m_count(ev::TRACE_SCAN_STARTED), 1u);
  EXPECT_EQ(recorder_.m_eventsWithId(ev::TRACE_SCAN_STARTED)[0].strings,
            std::vector<std::string>{"W32123?????.trc"});
}

TEST_F(TraceNumberScanTest, TreeWithoutFilesGetsItsHundredFoldersAndNoNumber) {
  // An empty tree is no failure: last is -1, and all hundred group folders 00 to 99 are made.
  int last = 0;
  EXPECT_TRUE(CTM_BIT_trace::findLastTraceNumber("TM32", "LS001", "W32123", last));
  EXPECT_EQ(last, -1);
  for (int dd = 0; dd < 100; ++dd) {
    char folder[4];
    std::snprintf(folder, sizeof folder, "%02d", dd);
    EXPECT_TRUE(fs::is_directory(segmentFolder() / folder)) << folder;
  }
  EXPECT_EQ(recorder_.m_count(ev::TRACE_SCAN_FOUND), 0u);
}

TEST_F(TraceNumberScanTest, UnreadableFolderBeforeAnyMatchFailsTheScan) {
  addFile("10", "W3212310007.trc");
  // A file stands in place of folder 50, which the downward scan reaches before 10.
  writeFile(segmentFolder() / "50", "a file where a folder belongs");
  int last = 0;
  EXPECT_FALSE(CTM_BIT_trace::findLastTraceNumber("TM32", "LS001", "W32123", last));
  // A failed scan still sets last to -1.
  EXPECT_EQ(last, -1);
  auto unusable = recorder_.m_eventsWithId(ev::TRACE_DIRECTORY_UNUSABLE);
  ASSERT_EQ(unusable.size(), 1u);
  EXPECT_EQ(unusable[0].strings, std::vector<std::string>{(segmentFolder() / "50").string()});
}

TEST_F(TraceNumberScanTest, UnreadableFolderBelowTheMatchIsNeverReached) {
  // The match in 60 ends the scan before it gets down to 50.
  addFile("60", "W3212360123.trc");
  writeFile(segmentFolder() / "50", "a file where a folder belongs");
  int last = 0;
  EXPECT_TRUE(CTM_BIT_trace::findLastTraceNumber("TM32", "LS001", "W32123", last));
  EXPECT_EQ(last, 60123);
}

TEST_F(TraceNumberScanTest, PrefixOfOtherLengthOrNoHomeFails) {
  int last = 0;
  // A five-character prefix is refused with TRACE_SCAN_BAD_PREFIX, and last is reset to -1.
  EXPECT_FALSE(CTM_BIT_trace::findLastTraceNumber("TM32", "LS001", "W3212", last));
  EXPECT_EQ(last, -1);
  EXPECT_EQ(recorder_.m_eventsWithId(ev::TRACE_SCAN_BAD_PREFIX).at(0).strings, std::vector<std::string>{"W3212"});
  // Without configuration there is no home, so the scan fails and says so.
  CTM_config::m_resetForTest();
  EXPECT_FALSE(CTM_BIT_trace::findLastTraceNumber("TM32", "LS001", "W32123", last));
  EXPECT_EQ(recorder_.m_count(ev::CFG_TM_HOME_NOT_SET), 1u);
}
