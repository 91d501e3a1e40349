#pragma once
// Free space of the file system that holds a path.

#include <string>

// Free blocks (those an unprivileged writer may use) divided by all blocks, times
// 100, truncated; false when the file system cannot be queried.
bool c_diskFreePercent(const std::string& path, int& percent);

// Whether the file system that holds the path (a missing path: that of its nearest
// existing folder above) has room for more: a free block, and a free inode where
// it counts them, that this process may use. True when it cannot be
// queried, as nothing is then known against it.
bool c_diskHasRoom(const std::string& path);
