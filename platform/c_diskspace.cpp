#include "platform/c_diskspace.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

bool c_diskFreePercent(const std::string& path, int& percent) {
  struct statvfs info;
  if (::statvfs(path.c_str(), &info) != 0 || info.f_blocks == 0) return false;
  percent = static_cast<int>(static_cast<unsigned long long>(info.f_bavail) * 100ULL / info.f_blocks);
  return true;
}

bool c_diskHasRoom(const std::string& path) {
  std::string existing = path;
  struct statvfs info;
  while (::statvfs(existing.c_str(), &info) != 0) {
    const std::size_t slash = existing.find_last_of('/');
    if (errno != ENOENT || slash == std::string::npos || existing == "/") return true;
    existing.resize(slash == 0 ? 1 : slash);
  }
  // Root may write into the blocks and inodes kept back for it. A file system
  // without an inode count (f_files 0) has no such limit.
  const bool root = ::geteuid() == 0;
  return (root ? info.f_bfree : info.f_bavail) > 0 && (info.f_files == 0 || (root ? info.f_ffree : info.f_favail) > 0);
}
