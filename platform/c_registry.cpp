/*
 * Keeps a tree of keys as directories under the state directory's "registry" folder, with each
 * key's values as tab-separated lines in its ".values" file. Key paths separate names with
 * backslashes, and each name matches an existing directory in any ASCII case, so a key keeps the
 * spelling it was made with. Writers lock the key's directory, read the whole value file, change
 * the list and replace the file through a temporary and a rename. Readers take no lock: because
 * the file is only ever replaced by rename, a reader sees the old file or the new one, whole.
 */
#include "platform/c_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/c_environment.h"
#include "platform/c_escape.h"
#include "platform/c_value.h"

namespace {

// validKeyName refuses this name in any case as a key, so that no key directory can take it.
// m_deleteKey removes every file whose name starts with it.
constexpr const char* valueFileName = ".values";

// ASCII only: bytes outside A-Z, including those of UTF-8 sequences, compare as they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A name must work as one directory entry: not empty, no '/', no NUL, not "." or "..", and not the
// value file's name.
bool validKeyName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && !c_equalsIgnoringCase(name, valueFileName);
}

// Splits at backslashes, so "Software\TM" gives "Software" and "TM". An empty path is the root,
// with no names. A doubled, leading or trailing backslash gives an empty name, and that makes the
// whole path invalid.
bool splitKeyPath(std::string_view keyPath, std::vector<std::string>& names) {
  names.clear();
  if (keyPath.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t separator = keyPath.find('\\', start);
    const std::string_view name = keyPath.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start);
    if (!validKeyName(name)) return false;
    names.emplace_back(name);
    if (separator == std::string_view::npos) return true;
    start = separator + 1;
  }
}

bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The directory entry of `folder` that names the key `name` in any case.
bool findEntry(const std::string& folder, const std::string& name, std::string& found) {
  // The exact spelling is tried first with one stat. Only when that is not a directory is the
  // folder scanned, and the first case-insensitive match that readdir gives wins.
  if (isDirectory(folder + "/" + name)) {
    found = name;
    return true;
  }
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return false;
  bool matched = false;
  while (const dirent* entry = ::readdir(directory)) {
    if (c_equalsIgnoringCase(entry->d_name, name) && validKeyName(entry->d_name) && isDirectory(folder + "/" + entry->d_name)) {
      found = entry->d_name;
      matched = true;
      break;
    }
  }
  ::closedir(directory);
  return matched;
}

// The directory of an existing key; with `create`, missing keys are made on the way.
bool keyDirectory(std::string_view keyPath, bool create, std::string& folder) {
  std::vector<std::string> names;
  // With create set, the root is made with its parents. Each name then goes to its existing
  // spelling, so creating "a\B" where "A" exists goes into "A" and does not make a second key.
  if (!splitKeyPath(keyPath, names) || !c_registry::m_rootDirectory(folder)) return false;
  if (!isDirectory(folder) && !(create && c_makeDirectories(folder))) return false;
  for (const std::string& name : names) {
    std::string existing;
    if (findEntry(folder, name, existing)) {
      folder += "/" + existing;
      continue;
    }
    if (!create) return false;
    folder += "/" + name;
    // EEXIST is accepted because another process may make the same directory between findEntry and
    // mkdir.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The type words of the value file. The return after the switch covers a value outside the
// enumeration.
const char* typeWord(c_registryValue::c_type type) {
  switch (type) {
    case c_registryValue::c_type::string: return "SZ";
    case c_registryValue::c_type::expandString: return "EXPAND_SZ";
    case c_registryValue::c_type::dword: return "DWORD";
    case c_registryValue::c_type::multiString: return "MULTI_SZ";
  }
  return "SZ";
}

// Every tab starts a new field: two tabs in a row give an empty field between them, and a line
// without a tab gives one field.
std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// A value line: name TAB type TAB data (a multi-string has one field per string).
bool parseValueLine(std::string_view line, std::string& name, c_registryValue& value) {
  const auto fields = splitTabs(line);
  // A line needs at least a name and a type word. A name that does not unescape rejects the line.
  if (fields.size() < 2 || !c_unescapeField(fields[0], name)) return false;
  const std::string_view type = fields[1];
  // A multi-string takes any number of data fields, none included: a line of just a name and
  // MULTI_SZ is an empty list.
  if (type == "MULTI_SZ") {
    value = c_registryValue::m_multiString({});
    for (std::size_t i = 2; i < fields.size(); ++i) {
      std::string text;
      if (!c_unescapeField(fields[i], text)) return false;
      value.strings.push_back(std::move(text));
    }
    return true;
  }
  // Every other type needs exactly one data field.
  if (fields.size() != 3) return false;
  if (type == "DWORD") {
    std::int64_t number = 0;
    // DWORD data must be a whole number from 0 to 0xFFFFFFFF, so -1 or 4294967296 rejects the
    // line.
    if (!c_parseWholeLong(fields[2], number) || number < 0 || number > 0xFFFFFFFFLL) return false;
    value = c_registryValue::m_dword(static_cast<std::uint32_t>(number));
    return true;
  }
  std::string text;
  if (!c_unescapeField(fields[2], text)) return false;
  if (type == "SZ") value = c_registryValue::m_string(std::move(text));
  else if (type == "EXPAND_SZ") value = c_registryValue::m_expandString(std::move(text));
  else return false;
  return true;
}

// The inverse of parseValueLine: the escaped name, the type word, then the data fields, with a
// DWORD in decimal.
std::string valueLine(const std::string& name, const c_registryValue& value) {
  std::string line = c_escapeField(name) + "\t" + typeWord(value.type);
  switch (value.type) {
    case c_registryValue::c_type::dword: line += '\t' + std::to_string(value.number); break;
    case c_registryValue::c_type::multiString:
      for (const std::string& text : value.strings) line += '\t' + c_escapeField(text);
      break;
    // Covers the string and expand-string types, which both keep their data in text.
    default: line += '\t' + c_escapeField(value.text);
  }
  return line + "\n";
}

using ValueList = std::vector<std::pair<std::string, c_registryValue>>;

// Lines that do not read are skipped: a hand-edited file loses only what is broken.
void readValueFile(const std::string& folder, ValueList& values) {
  values.clear();
  // A missing or unreadable file leaves the list empty, which is how a key without values reads.
  std::ifstream in(folder + "/" + valueFileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::string name;
    c_registryValue value;
    if (parseValueLine(line, name, value)) values.emplace_back(std::move(name), std::move(value));
  }
}

// Replaces the value file whole. The content goes into a fresh temporary beside it, which is
// closed and then renamed over the old file. On any failure the temporary is removed and the old
// file stays as it was.
bool writeValueFile(const std::string& folder, const ValueList& values) {
  std::string content;
  for (const auto& [name, value] : values) content += valueLine(name, value);
  std::string temporary = folder + "/" + valueFileName + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp makes the file readable by its owner only; 0644 gives it the usual permissions of a
  // data file.
  bool written = ::fchmod(fd, 0644) == 0;
  std::size_t done = 0;
  while (written && done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // An interrupted write is retried. A short write goes on from `done`, and a write of zero
    // bytes or a failed one ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else done += static_cast<std::size_t>(n);
  }
  // close runs even after a failed write, and an error from close also fails the write.
  written = ::close(fd) == 0 && written;
  if (written && ::rename(temporary.c_str(), (folder + "/" + valueFileName).c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

// Holds an exclusive lock on a key's directory, so that read-modify-write of its
// value file does not lose another writer's value.
class KeyLock {
 public:
  // The lock is on the directory, not on the value file. The file is replaced by rename, so a lock
  // on the old file would not cover the new one. flock is retried while a signal interrupts it.
  explicit KeyLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  // Closing the descriptor releases the flock.
  ~KeyLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  KeyLock(const KeyLock&) = delete;
  KeyLock& operator=(const KeyLock&) = delete;
  bool m_held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Reads a key's values under its lock and writes back what `change` made of them;
// `change` says false when there is nothing to write.
template <typename Change>
bool changeValues(std::string_view keyPath, Change change) {
  // The key must already exist: a change never creates it. The read, the change and the write all
  // happen under one lock, so two writers that set different values in the same key both keep
  // their value.
  std::string folder;
  if (!keyDirectory(keyPath, false, folder)) return false;
  KeyLock lock(folder);
  if (!lock.m_held()) return false;
  ValueList values;
  readValueFile(folder, values);
  // When change returns false, nothing is written and the call returns false, as m_deleteValue
  // does for a value that is not there.
  return change(values) && writeValueFile(folder, values);
}

}  // namespace

// Compares the lengths first, then byte by byte through lowerAscii.
bool c_equalsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (lowerAscii(left[i]) != lowerAscii(right[i])) return false;
  return true;
}

// False when the state directory is unknown; nothing is created here.
bool c_registry::m_rootDirectory(std::string& folder) {
  if (!c_stateDirectory(folder)) return false;
  folder += "/registry";
  return true;
}

bool c_registry::m_createKey(std::string_view keyPath) {
  std::string folder;
  // The empty path is refused, so the root is never made through this call.
  return !keyPath.empty() && keyDirectory(keyPath, true, folder);
}

bool c_registry::m_keyExists(std::string_view keyPath) {
  std::string folder;
  // The empty path is the root, which exists once its directory does.
  return keyDirectory(keyPath, false, folder);
}

bool c_registry::m_deleteKey(std::string_view keyPath) {
  std::string folder;
  // The root cannot be deleted, and neither can a key that still has subkeys.
  if (keyPath.empty() || !keyDirectory(keyPath, false, folder)) return false;
  std::vector<std::string> children;
  if (!m_subKeys(keyPath, children) || !children.empty()) return false;
  // The value file and any temporary left by a writer that died go with the key.
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return false;
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(directory))
    if (std::strncmp(entry->d_name, valueFileName, std::strlen(valueFileName)) == 0) files.emplace_back(entry->d_name);
  ::closedir(directory);
  for (const std::string& file : files) ::unlink((folder + "/" + file).c_str());
  // rmdir fails when any other entry remains, and the key then stays in place.
  return ::rmdir(folder.c_str()) == 0;
}

bool c_registry::m_setValue(std::string_view keyPath, std::string_view valueName, const c_registryValue& value) {
  // Every value whose name matches in any case takes the new value and keeps its stored spelling.
  // A new name goes to the end, so the file keeps the order in which values were added.
  return changeValues(keyPath, [&](ValueList& values) {
    bool replaced = false;
    for (auto& [name, old] : values)
      if (c_equalsIgnoringCase(name, valueName)) {
        old = value;
        replaced = true;
      }
    if (!replaced) values.emplace_back(std::string(valueName), value);
    return true;
  });
}

bool c_registry::m_getValue(std::string_view keyPath, std::string_view valueName, c_registryValue& value) {
  std::string folder;
  // Reads without the lock; the first match in file order wins.
  if (!keyDirectory(keyPath, false, folder)) return false;
  ValueList values;
  readValueFile(folder, values);
  for (auto& [name, found] : values)
    if (c_equalsIgnoringCase(name, valueName)) {
      value = std::move(found);
      return true;
    }
  return false;
}

bool c_registry::m_deleteValue(std::string_view keyPath, std::string_view valueName) {
  return changeValues(keyPath, [&](ValueList& values) {
    // Returns false when no name matched, so the value file is not rewritten.
    return std::erase_if(values, [&](const auto& entry) { return c_equalsIgnoringCase(entry.first, valueName); }) > 0;
  });
}

// Gives the subkeys in readdir order with their stored spelling. It leaves out "." and "..",
// files, and names that could not be keys.
bool c_registry::m_subKeys(std::string_view keyPath, std::vector<std::string>& names) {
  names.clear();
  std::string folder;
  if (!keyDirectory(keyPath, false, folder)) return false;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return false;
  while (const dirent* entry = ::readdir(directory))
    if (validKeyName(entry->d_name) && isDirectory(folder + "/" + entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(directory);
  return true;
}

// Gives the values in file order; the call is true even when the key has no value file.
bool c_registry::m_values(std::string_view keyPath, std::vector<std::pair<std::string, c_registryValue>>& values) {
  std::string folder;
  if (!keyDirectory(keyPath, false, folder)) return false;
  readValueFile(folder, values);
  return true;
}
