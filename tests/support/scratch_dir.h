// SPDX-License-Identifier: MIT
// A private temporary directory that goes with everything in it, a working
// directory that is put back, and a file read whole. Header-only and free of the test
// framework, so that the unit tests, the end-to-end tests and the fuzz
// harnesses share it.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace support {

class ScratchDir {
 public:
  // Made under the system's temporary directory as <prefix>-XXXXXX. A
  // directory that cannot be made throws, which fails the test that wanted it.
  explicit ScratchDir(const std::string& prefix = "zz_test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  ~ScratchDir() { Remove(); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory, without and with a closing "/".
  const std::string& path() const { return path_; }
  std::string slash() const { return path_ + "/"; }
  // The path of an entry in the directory.
  std::string operator/(const std::string& name) const { return slash() + name; }

  // Removes everything in the directory and keeps the directory. Entries a
  // test made unreadable or unwritable are given back to the owner first.
  void Clear() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) RemoveEntry(entry.path());
  }
  // Removes the directory with everything in it (once; later calls do nothing).
  void Remove() {
    if (path_.empty()) return;
    RemoveEntry(path_);
    path_.clear();
  }

 private:
  static void RemoveEntry(const std::filesystem::path& entry) {
    std::error_code ec;
    if (std::filesystem::remove_all(entry, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    OpenUp(entry);
    std::filesystem::remove_all(entry, ec);
  }
  static void OpenUp(const std::filesystem::path& entry) {
    std::error_code ec;
    if (std::filesystem::is_symlink(entry, ec)) return;
    std::filesystem::permissions(entry, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    if (!std::filesystem::is_directory(entry, ec)) return;
    for (const auto& inner : std::filesystem::directory_iterator(entry, ec)) OpenUp(inner.path());
  }

  std::string path_;
};

// Makes a directory the current one for as long as the object lives.
class WorkingDir {
 public:
  explicit WorkingDir(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

 private:
  std::filesystem::path previous_;
};

// Everything in the file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace support
