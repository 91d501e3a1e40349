#include "tracking/ctm_bit_trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/ctm_config.h"
#include "core/ctm_logging.h"
#include "platform/c_appendfileset.h"
#include "platform/c_clock.h"
#include "platform/c_datetime.h"
#include "platform/c_escape.h"
#include "platform/c_errortext.h"
#include "platform/c_filesystem.h"
#include "platform/c_standardstreams.h"
#include "tracking/ctm_generatedids.h"
#include "tracking/ctm_traceloss.h"

namespace {

constexpr const char* kindNames[] = {
    "ENTER",           "EXIT",       "TRS",     "OSIZE",   "GARB",   "TLATE",   "DIV",
    "NOT_DIV",         "INSUFFICIENT_INFO",     "UNAVAILABLE_OUTPUT", "UNAVAILABLE_BUFFER",
    "UNKNOWN_DESTINATION",           "UNEXPECTED",         "MISSING", "UNKNOWN", "SELECT",
    "NO_READ",         "CODING_TERMINAL",       "SCN",     "SCR",     "SIZE",    "TRACE",
    "BIT",             "FSC",        "EOD",     "CLEAN_UP"};
constexpr int kindCount = sizeof kindNames / sizeof kindNames[0];
static_assert(kindCount == 26);

constexpr std::size_t bitIdLength = 11;
constexpr std::size_t prefixLength = 6;
constexpr std::size_t sequenceDigits = 5;

// Ids become folder and file names: nothing that could climb out of the tree,
// hide a file or need quoting.
bool isPathComponent(std::string_view id) {
  if (id.empty()) return false;
  for (unsigned char c : id) {
    bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

bool idsArePathComponents(const std::vector<std::pair<const char*, const std::string*>>& ids) {
  for (const auto& [what, id] : ids) {
    if (isPathComponent(*id)) continue;
    CTM_logging::m_log(1, ev::TRACE_ID_REFUSED, "ss", what, CTM_BIT_trace::m_escape(*id));
    return false;
  }
  return true;
}

// A folder that is not there as one; false. error stays what making it gave, or
// names what lies there instead.
bool folderUnusable(const std::string& path, c_fileSystem::c_pathKind kind, int& error) {
  if (error == 0 || error == EEXIST) error = kind == c_fileSystem::c_pathKind::missing ? ENOENT : ENOTDIR;
  CTM_logging::m_log(1, ev::TRACE_DIRECTORY_UNUSABLE, "s", path);
  return false;
}

// Walks from TM_HOME down the given levels, creating the missing ones; path is
// the deepest folder on success, else error the system error number of the
// level that cannot be entered or made.
bool enterLevels(const std::vector<std::string>& levels, std::string& path, int& error) {
  error = 0;
  path = CTM_config::m_getHomePath();
  if (path.empty()) {
    CTM_logging::m_logNoArgs(1, ev::CFG_TM_HOME_NOT_SET);
    error = ENOENT;
    return false;
  }
  if (auto kind = c_fileSystem::m_kindOf(path); kind != c_fileSystem::c_pathKind::directory)
    return folderUnusable(path, kind, error);
  for (const std::string& level : levels) {
    path += '/';
    path += level;
    auto kind = c_fileSystem::m_kindOf(path);
    if (kind == c_fileSystem::c_pathKind::missing) {
      CTM_logging::m_log(4, ev::TRACE_DIRECTORY_CREATED, "s", path);
      c_fileSystem::m_makeDirectory(path, error);
      kind = c_fileSystem::m_kindOf(path);
    }
    if (kind != c_fileSystem::c_pathKind::directory) return folderUnusable(path, kind, error);
  }
  return true;
}

// The trace folders this process has walked to, so that a bag's file is opened
// in its folder at once instead of looking at every level of the path each
// time. Only a failed open there walks the levels again (making and reporting
// what is missing, as the first open did). One per segment and id group at
// most; a process that has seen more than the bound starts again.
class c_knownFolders {
 public:
  bool m_contains(const std::string& folder) {
    std::lock_guard<std::mutex> guard(mutex_);
    return folders_.count(folder) != 0;
  }
  void m_add(const std::string& folder) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (folders_.size() >= limit) folders_.clear();
    folders_.insert(folder);
  }
  void m_forget(const std::string& folder) {
    std::lock_guard<std::mutex> guard(mutex_);
    folders_.erase(folder);
  }

 private:
  static constexpr std::size_t limit = 4096;
  std::mutex mutex_;
  std::unordered_set<std::string> folders_;
};

c_knownFolders& knownFolders() {
  static c_knownFolders* const folders = new c_knownFolders;
  return *folders;
}

// The folder the levels lead to when this process has walked there before,
// else empty.
std::string knownFolderOf(const std::vector<std::string>& levels) {
  std::string path = CTM_config::m_getHomePath();
  if (path.empty()) return path;
  for (const std::string& level : levels) {
    path += '/';
    path += level;
  }
  return knownFolders().m_contains(path) ? path : std::string();
}

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// The number of a file "<prefix><dd>nnn.trc" of folder dd, or -1 for any other name.
int traceNumberOf(std::string_view name, const std::string& prefix, const std::string& folder) {
  constexpr std::string_view suffix = ".trc";
  if (name.size() != prefixLength + sequenceDigits + suffix.size()) return -1;
  if (name.substr(0, prefixLength) != prefix || name.substr(prefixLength, 2) != folder) return -1;
  if (name.substr(prefixLength + sequenceDigits) != suffix) return -1;
  int number = 0;
  for (char c : name.substr(prefixLength, sequenceDigits)) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Keeps at most limit bytes without cutting an escape sequence or a UTF-8
// character in two.
void cutToLength(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end + 1;
    if (text[end] == '\\' && end + 1 < text.size()) next = end + (text[end + 1] == 'x' ? 4 : 2);
    if (next > limit) break;
    end = next;
  }
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// A record line stays one line whatever its caller hands in: the TABs between
// the parts of a record text stay, other control bytes are escaped.
std::string withoutLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
      out += static_cast<char>(c);
    } else {
      out += CTM_BIT_trace::m_escape(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
  }
  return out;
}

}  // namespace

CTM_BIT_trace::CTM_BIT_trace(std::string tmId, std::string lsId, std::string bitId, bool eraseOnClose)
    : erase_(eraseOnClose), tmId_(std::move(tmId)), lsId_(std::move(lsId)), bitId_(std::move(bitId)) {
  // Once per bag, not per record: a record costs no look-up of its folder.
  lossAccount_ = CTM_traceLoss::m_folderOf(m_folderOf(CTM_config::m_getHomePath(), tmId_, lsId_));
  m_buildDescription();
  open_ = m_init();
}

CTM_BIT_trace::~CTM_BIT_trace() { m_closeFile(); }

const char* CTM_BIT_trace::kindName(int kind) { return kind >= 0 && kind < kindCount ? kindNames[kind] : "???"; }

const char* CTM_BIT_trace::markName(int mark) {
  switch (mark) {
    case markInternal: return "I";
    case markExternal: return "E";
    default: return "?";
  }
}

std::string CTM_BIT_trace::m_escape(std::string_view text) { return c_escapeField(text, true); }

std::string CTM_BIT_trace::m_folderOf(const std::string& home, const std::string& tmId, const std::string& lsId) {
  if (home.empty() || !isPathComponent(tmId) || !isPathComponent(lsId)) return {};
  return home + "/run/log/" + tmId + '/' + lsId;
}

std::string CTM_BIT_trace::m_pathOf(const std::string& home, const std::string& tmId, const std::string& lsId,
                                    const std::string& bitId) {
  const std::string folder = m_folderOf(home, tmId, lsId);
  if (folder.empty() || bitId.size() != bitIdLength || !isPathComponent(bitId)) return {};
  return folder + '/' + bitId.substr(6, 2) + '/' + bitId + ".trc";
}

bool CTM_BIT_trace::m_init() {
  if (open_) return true;
  if (bitId_.size() != bitIdLength) {
    c_standardStreams::m_writeNow(c_standardStreams::output, "ERROR: CTM_BIT_trace::m_init: length of BIT_ID (" +
                                                               m_escape(bitId_) + ") is not OK.\n");
    return false;
  }
  if (!idsArePathComponents({{"TM id", &tmId_}, {"segment id", &lsId_}, {"BIT_ID", &bitId_}})) return false;
  if (!m_setEarlierYearAside()) return false;
  const std::vector<std::string> levels = {"run", "log", tmId_, lsId_, bitId_.substr(6, 2)};
  std::string directory = knownFolderOf(levels);
  if (!directory.empty()) {
    if ((open_ = m_openFile(directory, false))) return true;
    knownFolders().m_forget(directory);
    fileName_.clear();
    m_buildDescription();
  }
  if (int error = 0; !enterLevels(levels, directory, error)) {
    m_fileNotMade(c_systemErrorText(error));
    return false;
  }
  knownFolders().m_add(directory);
  open_ = m_openFile(directory, true);
  return open_;
}

// Every segment a bag crosses may hold the file of last year's bag of the id,
// not only the one that generated it, and a neighbouring TM's ids come back as
// well. A controller's id names the same bag however old its file is.
bool CTM_BIT_trace::m_setEarlierYearAside() {
  std::int64_t dayStart = 0;
  if (!CTM_generatedIds::m_dayStartOf(bitId_, c_clock::m_utcSeconds(), dayStart)) return true;
  const std::string path = m_pathOf(CTM_config::m_getHomePath(), tmId_, lsId_, bitId_);
  std::int64_t lastWritten = 0;
  if (m_ageOf(path, dayStart, lastWritten) != c_age::ofAnEarlierYear) return true;
  return m_keepAside(path, lastWritten, ev::TRACE_EARLIER_YEAR_NOT_CONTINUED);
}

bool CTM_BIT_trace::m_openFile(const std::string& directory, bool reportFailure) {
  fileName_ = directory + '/' + bitId_ + ".trc";
  m_buildDescription();
  c_appendFileSet::c_opened opened;
  int error = 0;
  if (!c_appendFileSet::m_shared().m_open(fileName_, opened, error)) {
    if (reportFailure) {
      CTM_logging::m_log(1, ev::TRACE_FILE_INVALID, "s", fileName_);
      m_fileNotMade(c_systemErrorText(error));
    }
    return false;
  }
  CTM_logging::m_log(5, ev::TRACE_OPENED, "s", fileName_);
  member_ = opened.member;
  createdByOpen_ = opened.created;
  sizeAtOpen_ = opened.sizeAtOpen;
  return true;
}

void CTM_BIT_trace::m_closeFile() {
  if (member_ == c_appendFileSet::noMember) return;
  c_appendFileSet::m_shared().m_close(member_);
  member_ = c_appendFileSet::noMember;
  int error = 0;
  if (erase_ && open_) {
    // Ids repeat every year: an older file of the same id keeps what it held
    // before this item, and only a file this item created is removed.
    if (createdByOpen_) {
      if (c_fileSystem::m_removeFile(fileName_, error))
        CTM_logging::m_log(5, ev::TRACE_REMOVED, "s", fileName_);
      else
        CTM_logging::m_log(3, ev::TRACE_REMOVE_FAILED, "s", fileName_);
    } else if (c_fileSystem::m_truncateFile(fileName_, sizeAtOpen_, error)) {
      CTM_logging::m_log(5, ev::TRACE_TRUNCATED, "s", fileName_);
    } else {
      CTM_logging::m_log(3, ev::TRACE_TRUNCATE_FAILED, "ss", fileName_, c_systemErrorText(error));
    }
  }
  open_ = false;
}

void CTM_BIT_trace::m_fileNotMade(const std::string& reason) {
  fileNotMade_ = true;
  CTM_traceLoss::m_fileNotMade(lossAccount_, reason);
}

void CTM_BIT_trace::m_buildDescription() {
  description_ = "TM: " + tmId_ + "  LS: " + lsId_ + "  BIT: " + bitId_ + "  File: " + fileName_;
}

bool CTM_BIT_trace::writeTraceRecord(int mark, int kind, const std::string& text) {
  if (!open_) {
    if (fileNotMade_) CTM_traceLoss::m_lost(lossAccount_, {}, false);
    return false;
  }
  const auto now = static_cast<std::time_t>(c_clock::m_utcSeconds());
  std::string line = c_fileSystem::m_localTimeText(now, "%Y-%m-%d %H:%M:%S");
  line += '\t';
  line += markName(mark);
  line += '\t';
  line += kindName(kind);
  line += '\t';
  line += withoutLineBreaks(text);
  cutToLength(line, maxRecordLength);
  line += '\n';
  int error = 0;
  if (c_appendFileSet::m_shared().m_append(member_, fileName_, line, error)) {
    CTM_traceLoss::m_written(lossAccount_);
    return true;
  }
  CTM_traceLoss::m_lost(lossAccount_, c_systemErrorText(error), true);
  if (!writeFailureReported_) {
    writeFailureReported_ = true;
    CTM_logging::m_log(1, ev::TRACE_WRITE_FAILED, "ss", fileName_, c_systemErrorText(error));
  }
  return false;
}

bool CTM_BIT_trace::findLastTraceNumber(const std::string& tmId, const std::string& lsId, const std::string& prefix,
                                        int& last, std::int64_t dayStart) {
  last = -1;
  if (!idsArePathComponents({{"TM id", &tmId}, {"segment id", &lsId}})) return false;
  std::string segmentDirectory;
  if (int error = 0; !enterLevels({"run", "log", tmId, lsId}, segmentDirectory, error)) return false;
  if (prefix.size() != prefixLength) {
    CTM_logging::m_log(1, ev::TRACE_SCAN_BAD_PREFIX, "s", m_escape(prefix));
    return false;
  }
  CTM_logging::m_log(3, ev::TRACE_SCAN_STARTED, "s", m_escape(prefix) + "?????.trc");
  for (int dd = 99; dd >= 0; --dd) {
    const std::string folder = twoDigits(dd);
    const std::string path = segmentDirectory + '/' + folder;
    int error = 0;
    if (c_fileSystem::m_kindOf(path) == c_fileSystem::c_pathKind::missing) {
      CTM_logging::m_log(4, ev::TRACE_DIRECTORY_CREATED, "s", path);
      // A folder that cannot be created holds no file: the scan goes on.
      if (!c_fileSystem::m_makeDirectory(path, error)) CTM_logging::m_log(1, ev::TRACE_DIRECTORY_UNUSABLE, "s", path);
      continue;
    }
    std::vector<std::string> names;
    if (!c_fileSystem::m_listDirectory(path, names, error)) {
      // The highest number may lie in here: guessing low would repeat ids.
      CTM_logging::m_log(1, ev::TRACE_DIRECTORY_UNUSABLE, "s", path);
      return false;
    }
    // Highest first, and a file of an earlier year counts for nothing: the
    // number may have a file of the day in another folder of the TM.
    std::vector<std::pair<int, const std::string*>> numbered;
    for (const std::string& name : names)
      if (int number = traceNumberOf(name, prefix, folder); number >= 0) numbered.emplace_back(number, &name);
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [number, name] : numbered) {
      std::int64_t lastWritten = 0;
      if (m_ageOf(path + '/' + *name, dayStart, lastWritten) != c_age::ofTheDay) continue;
      last = number;
      CTM_logging::m_log(4, ev::TRACE_SCAN_FOUND, "si", path + '/' + *name, last);
      return true;
    }
  }
  return true;
}

CTM_BIT_trace::c_age CTM_BIT_trace::m_ageOf(const std::string& path, std::int64_t dayStart,
                                            std::int64_t& lastWritten) {
  if (path.empty() || c_fileSystem::m_kindOf(path, lastWritten) == c_fileSystem::c_pathKind::missing)
    return c_age::none;
  return m_isOfAnEarlierYear(lastWritten, dayStart) ? c_age::ofAnEarlierYear : c_age::ofTheDay;
}

bool CTM_BIT_trace::m_keepAside(const std::string& path, std::int64_t lastWritten, unsigned failureEvent) {
  constexpr std::string_view suffix = ".trc";
  const std::string aside =
      path.substr(0, path.size() - suffix.size()) + c_dateTime::m_fromSeconds(lastWritten).m_format(".%Y%m%d") +
      std::string(suffix);
  int error = 0;
  if (!c_fileSystem::m_renameWithoutReplacing(path, aside, error)) {
    CTM_logging::m_log(2, failureEvent, "sss", path, aside, c_systemErrorText(error));
    return false;
  }
  CTM_logging::m_log(4, ev::TRACE_KEPT_ASIDE, "ss", path, aside);
  return true;
}
