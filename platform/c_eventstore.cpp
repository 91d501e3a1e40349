#include "platform/c_eventstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/c_clock.h"
#include "platform/c_diskspace.h"
#include "platform/c_environment.h"
#include "platform/c_errortext.h"
#include "platform/c_filesystem.h"
#include "platform/c_standardstreams.h"
#include "platform/c_storefile.h"

namespace {

// Open-file-description locks: unlike process-wide fcntl locks they are not
// dropped when this process closes some other descriptor of the same file (a
// reader in the same process does so freely).
bool setLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void unlockWhole(int fd) { setLock(fd, F_UNLCK); }

// Takes the write lock, waiting at most about `boundMs` for another process that
// holds it, with pauses that grow from a millisecond. Counted in pauses, not read
// from a clock, so a clock a test holds still cannot make the wait endless.
// `heldElsewhere` tells a lock that did not come in time from any other failure.
bool lockWholeWithin(int fd, int boundMs, bool& heldElsewhere) {
  heldElsewhere = false;
  for (int waited = 0, pause = 1;; waited += pause, pause = std::min(pause * 2, 50)) {
    if (setLock(fd, F_WRLCK)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    if (waited >= boundMs) {
      heldElsewhere = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
}

std::string parentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// Never waits: on a FIFO the open would wait for a reader, and a write for room.
constexpr int storeFlags = O_RDWR | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
constexpr const char* notRegular = "not a regular file";

// Opens the regular file at the path as a writer does. -1 otherwise: with
// `missing` set when nothing is there (or a link to nothing), else with the
// reason. Anything but a regular file is refused before the open (a device may
// act on being opened) and again after it (the name may have been replaced).
int openExisting(const std::string& path, bool& missing, std::string& why) {
  struct stat status {};
  const bool found = ::stat(path.c_str(), &status) == 0;
  missing = !found && errno == ENOENT;
  if (!found) {
    why = c_systemErrorText(errno);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    why = S_ISDIR(status.st_mode) ? c_systemErrorText(EISDIR) : notRegular;
    return -1;
  }
  const int fd = ::open(path.c_str(), storeFlags);
  if (fd < 0) {
    missing = errno == ENOENT;
    why = c_systemErrorText(errno);
  } else if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    why = notRegular;
    return -1;
  }
  return fd;
}

// Where a link at the path leads (a relative one from the link's folder); empty
// when there is no link.
std::string linkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return {};
  if (target[0] == '/') return std::string(target, static_cast<std::size_t>(length));
  return parentFolder(path) + "/" + std::string(target, static_cast<std::size_t>(length));
}

// Opens the store file, making it when it is missing: with its missing folders,
// or at the target of a link, in a folder that exists. -1 with the reason otherwise.
int openStoreFile(const std::string& path, std::string& why) {
  for (bool foldersMade = false;; foldersMade = true) {
    bool missing = false;
    int fd = openExisting(path, missing, why);
    if (fd >= 0 || !missing) return fd;
    fd = ::open(path.c_str(), storeFlags | O_CREAT, 0644);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
    if (fd >= 0) {
      ::close(fd);
      why = notRegular;
      return -1;
    }
    const int error = errno;
    why = c_systemErrorText(error);
    if (error != ENOENT || foldersMade) return -1;
    if (!linkTarget(path).empty()) {
      why = "a link that leads nowhere";
      return -1;
    }
    if (!c_makeDirectories(parentFolder(path))) {
      why = "its folder cannot be made";
      return -1;
    }
  }
}

std::atomic<c_storeLossListener*> lossListener{nullptr};

}  // namespace

c_eventStore::c_eventStore(std::string path, std::uint64_t maxSize)
    : path_(std::move(path)), maxSize_(maxSize), loss_("the event store " + path_) {}

void c_eventStore::m_setLossListener(c_storeLossListener* listener) { lossListener = listener; }

c_eventStore::~c_eventStore() { m_closeFile(); }

void c_eventStore::m_closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  knownEnd_ = false;
  // The next file, whoever made it, rolls over at its size.
  rolloverRetrySize_ = 0;
}

std::string c_eventStore::m_whyNotWritable(const std::string& path) {
  bool missing = false;
  std::string why;
  const int fd = openExisting(path, missing, why);
  if (fd >= 0) {
    ::close(fd);
    return c_diskHasRoom(path) ? std::string() : c_systemErrorText(ENOSPC);
  }
  if (!missing) return why;
  // Made where a link leads only in a folder that is there.
  const std::string target = linkTarget(path);
  if (!target.empty() && c_fileSystem::m_kindOf(parentFolder(target)) != c_fileSystem::c_pathKind::directory)
    return "a link that leads nowhere";
  const std::string made = target.empty() ? path : target;
  if (int error = 0; !c_fileSystem::m_canCreateIn(parentFolder(made), error)) return c_systemErrorText(error);
  return c_diskHasRoom(made) ? std::string() : c_systemErrorText(ENOSPC);
}

std::string c_eventStore::m_whyNoRollover(const std::string& path) {
  int error = 0;
  return c_fileSystem::m_canCreateIn(parentFolder(path), error) ? std::string() : c_systemErrorText(error);
}

// Opens the file at the path and locks it; a file that was renamed away by
// another writer's rollover before we got the lock is left for the new one.
bool c_eventStore::m_openLocked(std::uint64_t& size, std::string& why) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (fd_ < 0) {
      fd_ = openStoreFile(path_, why);
      if (fd_ < 0) return false;
    }
    bool heldElsewhere = false;
    // While another process keeps it from us, one try without a wait: no thread of
    // ours stands still on every record while that process is stopped.
    if (!lockWholeWithin(fd_, lockRefused_ ? 0 : lockWaitMs, heldElsewhere)) {
      why = heldElsewhere ? "it is locked by another process" : c_systemErrorText(errno);
      if (!heldElsewhere) {
        m_closeFile();
        return false;
      }
      lockRefused_ = true;
      return false;
    }
    lockRefused_ = false;
    struct stat byPath {}, byFd {};
    if (::fstat(fd_, &byFd) == 0 && ::stat(path_.c_str(), &byPath) == 0 && byPath.st_ino == byFd.st_ino &&
        byPath.st_dev == byFd.st_dev) {
      size = static_cast<std::uint64_t>(byFd.st_size);
      return true;
    }
    m_closeFile();  // closing drops the lock
  }
  why = "it is replaced again and again";
  return false;
}

// The log's last number: of this file (of `size` bytes), or of ".old" when this
// one holds none yet. Cuts a torn end off the file on the way; why not, when it
// cannot. The file is locked.
bool c_eventStore::m_lastNumber(std::uint64_t& size, std::uint32_t& last, std::string& why) {
  if (knownEnd_ && size == knownSize_) {
    last = knownLast_;
    return true;
  }
  std::uint64_t completeEnd = 0;
  errno = 0;
  if (!c_completeEnd(fd_, size, completeEnd)) {
    // A read that found less than the file's size sets no error.
    why = errno != 0 ? c_systemErrorText(errno) : "it was cut short while being read";
    return false;
  }
  last = 0;
  c_lastRecordNumber(fd_, completeEnd, last);
  if (completeEnd != size) {
    if (::ftruncate(fd_, static_cast<off_t>(completeEnd)) != 0) {
      why = c_systemErrorText(errno);
      return false;
    }
    size = completeEnd;
  }
  if (last == 0) {
    // Read only when it is a regular file: a FIFO there would keep the open waiting.
    const int old = ::open((path_ + ".old").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    std::uint64_t oldEnd = 0;
    if (old >= 0 && ::fstat(old, &status) == 0 && S_ISREG(status.st_mode) && c_completeEndNow(old, oldEnd))
      c_lastRecordNumber(old, oldEnd, last);
    if (old >= 0) ::close(old);
  }
  return true;
}

bool c_eventStore::m_rollOver(std::uint64_t size) {
  const std::string old = path_ + ".old";
  if (::rename(path_.c_str(), old.c_str()) == 0) return true;
  const int error = errno;
  if (rolloverRetrySize_ == 0)
    c_standardStreams::m_writeKept(std::string(program_invocation_short_name) + ": the event store " + path_ +
                                   " cannot roll over to " + old + ": " + c_systemErrorText(error) +
                                   "; it grows past its size until it can\n");
  // Not on every record: once the file has grown by a further share.
  rolloverRetrySize_ = size + std::max<std::uint64_t>(maxSize_ / 16, 1);
  return false;
}

bool c_eventStore::m_append(std::span<c_eventRecord> records) {
  if (records.empty()) return true;
  c_waiting call{records};
  {
    c_mutexGuard guard(waitingMutex_);
    waiting_.push_back(&call);
  }
  bool written = false;
  c_recordLoss::c_said said = c_recordLoss::c_said::nothing;
  std::string why;
  std::uint64_t lost = 0;
  {
    c_mutexGuard guard(mutex_);
    // A holder before us may have written ours with its own.
    if (call.done) return call.written;
    {
      c_mutexGuard waitingGuard(waitingMutex_);
      serving_.swap(waiting_);
    }
    written = m_appendGroup(serving_, why);
    for (c_waiting* served : serving_) {
      served->done = true;
      served->written = written;
      lost += served->records.size();
    }
    serving_.clear();
    said = written ? loss_.m_written(lost) : loss_.m_lost(lost, why);
  }
  // Outside the store's lock: the listener may write to this store too.
  if (said != c_recordLoss::c_said::nothing)
    if (c_storeLossListener* listener = lossListener.load())
      said == c_recordLoss::c_said::losing ? listener->m_losing(*this, why) : listener->m_writtenAgain(*this, lost);
  // Lines that standard error could not take when they were said.
  c_standardStreams::m_writeKeptNow();
  return written;
}

bool c_eventStore::m_appendGroup(std::span<c_waiting* const> calls, std::string& why) {
  why = "it is replaced again and again";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t size = 0;
    if (!m_openLocked(size, why)) return false;
    std::uint32_t last = 0;
    if (!m_lastNumber(size, last, why)) {
      m_closeFile();
      return false;
    }
    const std::int64_t now = c_clock::m_utcSeconds();
    lines_.clear();
    for (c_waiting* call : calls)
      for (c_eventRecord& record : call->records) {
        record.number = ++last;
        record.timeWritten = now;
        lines_ += c_encodeEventRecord(record);
      }
    if (size > 0 && size + lines_.size() > maxSize_ / 2 && size >= rolloverRetrySize_ && m_rollOver(size)) {
      // Rolled over under the lock: writers waiting for it notice the new inode.
      m_closeFile();
      continue;
    }
    const ssize_t written = ::write(fd_, lines_.data(), lines_.size());
    if (written != static_cast<ssize_t>(lines_.size())) {
      why = c_systemErrorText(written < 0 ? errno : ENOSPC);
      // A short write (disk full) must not leave half a record for the next one to follow.
      if (written > 0 && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        // Left torn: the next writer cuts it off.
      }
      knownEnd_ = false;
      unlockWhole(fd_);
      return false;
    }
    knownEnd_ = true;
    knownSize_ = size + lines_.size();
    knownLast_ = last;
    unlockWhole(fd_);
    return true;
  }
  return false;
}
