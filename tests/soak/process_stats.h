#pragma once
// What the process holds right now, from /proc: resident memory and open file descriptors.

#include <dirent.h>

#include <fstream>
#include <string>

namespace vkc::soak {

// VmRSS in kB; -1 when it cannot be read.
inline long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

// Entries of /proc/self/fd, without the one this listing opens; -1 when it cannot be read.
inline int openDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;
}

}  // namespace vkc::soak
