/*
 * Wraps the POSIX calls for the tree's directory work: each call reports a path kind or success,
 * and on failure leaves errno in `error`. Kinds come from stat, so links are followed. A rename
 * that must not replace falls back to link and unlink where renameat2 refuses the flag. Whether a
 * file can be created is probed with an unnamed temporary file, or a named one removed at once.
 */
#include "platform/c_filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

c_fileSystem::c_pathKind c_fileSystem::m_kindOf(const std::string& path) {
  std::int64_t lastWritten = 0;
  return m_kindOf(path, lastWritten);
}

c_fileSystem::c_pathKind c_fileSystem::m_kindOf(const std::string& path, std::int64_t& lastWritten) {
  struct stat status {};
  // Any stat failure, a dangling link or a denied search among them, reads as missing, and
  // lastWritten is then left as it was.
  if (::stat(path.c_str(), &status) != 0) return c_pathKind::missing;
  lastWritten = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  return S_ISDIR(status.st_mode) ? c_pathKind::directory : c_pathKind::other;
}

bool c_fileSystem::m_makeDirectory(const std::string& path, int& error) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  error = errno;
  // Another thread or process may have created it meanwhile.
  return error == EEXIST && m_kindOf(path) == c_pathKind::directory;
}

bool c_fileSystem::m_listDirectory(const std::string& path, std::vector<std::string>& names, int& error) {
  DIR* directory = ::opendir(path.c_str());
  if (!directory) {
    error = errno;
    return false;
  }
  names.clear();
  for (;;) {
    // readdir gives null both at the end and on an error; only errno, cleared first, tells them
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  error = errno;
  ::closedir(directory);
  return error == 0;
}

bool c_fileSystem::m_removeFile(const std::string& path, int& error) {
  if (::unlink(path.c_str()) == 0) return true;
  error = errno;
  return false;
}

bool c_fileSystem::m_renameWithoutReplacing(const std::string& from, const std::string& to, int& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  error = errno;
  // Only EINVAL or ENOSYS mean the call or flag is unsupported here; any other error, EEXIST among
  // them, is the answer.
  if (error != EINVAL && error != ENOSYS) return false;
  // A file system that cannot refuse to replace on a rename: a second name,
  // which link never puts over an existing one, then the first name goes.
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = errno;
    return false;
  }
  if (::unlink(from.c_str()) == 0) return true;
  // The first name could not go, so the second is removed again; error keeps the first unlink's
  // failure.
  error = errno;
  ::unlink(to.c_str());
  return false;
}

bool c_fileSystem::m_truncateFile(const std::string& path, std::int64_t size, int& error) {
  if (::truncate(path.c_str(), static_cast<off_t>(size)) == 0) return true;
  error = errno;
  return false;
}

bool c_fileSystem::m_canCreateIn(const std::string& folder, int& error) {
  std::string existing = folder;
  // Walks up to an existing folder: for "/a/b/c", with only "/a" there, the probe goes in "/a";
  // for "/x", slash 0 keeps "/".
  while (m_kindOf(existing) == c_pathKind::missing) {
    const std::size_t slash = existing.find_last_of('/');
    if (slash == std::string::npos) break;
    existing.resize(slash == 0 ? 1 : slash);
  }
  // A file without a name, gone with its descriptor: nobody sees it.
  int fd = ::open(existing.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  error = errno;
  if (error != EOPNOTSUPP && error != EISDIR) return false;
  // A file system without such files: a named one of this process, removed at once.
  static std::atomic<unsigned> probes{0};
  // The process id and counter keep the probes of threads and processes apart, and O_EXCL refuses
  // a name already there.
  const std::string probe = existing + "/.probe-" + std::to_string(::getpid()) + "-" + std::to_string(probes++);
  fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::string c_fileSystem::m_localTimeText(std::time_t when, const char* format) {
  std::tm local {};
  if (!::localtime_r(&when, &local)) return {};
  char buffer[128];
  // strftime gives 0 when the text does not fit in 128 bytes, so the result is then empty.
  std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, length);
}
