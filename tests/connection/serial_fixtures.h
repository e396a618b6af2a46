#pragma once
// Stand-ins for the serial side of the machine in the port scan tests: text files of a fake
// sysfs tree, and a pseudo-terminal pair in place of a converter.

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vkc::test {

// Writes `text` and a line feed to `path`, as sysfs shows an attribute; makes its folders.
inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text << '\n';
}

// A pseudo-terminal pair standing in for a converter; the test holds the other end.
struct PtyPort {
  PtyPort() {
    char name[256] = {};
    EXPECT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
  }
  ~PtyPort() {
    ::close(master);
    ::close(slave);
  }
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;
  int master = -1;
  int slave = -1;
  std::string path;
};

}  // namespace vkc::test
