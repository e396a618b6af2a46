// The simulator on real file descriptors: a TCP socket, a pseudo-terminal, and the
// vkc-sim program itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <thread>

#include "fd_test_util.h"
#include "sim/options.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"
#include "sim_test_util.h"

// POSIX leaves it to the program to declare this variable. It hands the test's environment on to
// the processes spawned below.
extern char** environ;

namespace vkc::sim::test {
namespace {

using namespace std::chrono_literals;

TEST(SimTcpServer, AnswersARealSocket) {
  TcpServer server;
  std::string error;
  // Port 0 lets the kernel choose a free port, so tests can run side by side; port() then tells
  // which one it was.
  ASSERT_TRUE(server.start(0, "127.0.0.1", &error)) << error;
  ASSERT_NE(server.port(), 0);
  int fd = connectTo(server.port());
  ASSERT_GE(fd, 0);
  writeAll(fd, frame("?IF"));
  Reply r = decode(readMessage(fd));
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.data, "4471-VKC SW G01     ");
  // A write from the socket is visible in-process under the lock.
  writeAll(fd, frame(psFloat(0x00020014, 1, 42.0f)));
  EXPECT_TRUE(decode(readMessage(fd)).ack);
  // The acknowledgement was read first, so the write has been carried out by the time the
  // parameter is looked up.
  EXPECT_FLOAT_EQ(*server.withController([](Controller& c) { return c.parameter(0x00020014, 1); }), 42.0f);
  ::close(fd);
  server.stop();
}

TEST(SimTcpServer, LateAnswerDisconnectAndRefusal) {
  TcpServer server;
  ASSERT_TRUE(server.start(0));
  server.withController([](Controller& c) { c.faults().replyDelay = 150ms; });
  int fd = connectTo(server.port());
  auto t0 = std::chrono::steady_clock::now();
  writeAll(fd, frame("?VI"));
  EXPECT_TRUE(decode(readMessage(fd)).valid);
  // The limit is 10 ms below the configured delay to allow for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 140ms);

  server.withController([](Controller& c) {
    c.faults().replyDelay = 0ms;
    // The count covers requests made before the fault was set: the "?VI" above was the first on
    // this connection, so the next one is the second and gets a disconnect in place of an answer.
    c.faults().disconnectAfter = 2;
  });
  writeAll(fd, frame("?VI"));
  EXPECT_EQ(readMessage(fd), "EOF");  // second request of this connection
  ::close(fd);

  server.withController([](Controller& c) {
    c.faults().disconnectAfter = 0;
    c.faults().refuseConnections = true;
  });
  int refused = connectTo(server.port());
  // The kernel completes the handshake for a listening socket by itself, so connecting succeeds
  // even though the server refuses. The refusal is visible just as an end of file on the first
  // read.
  ASSERT_GE(refused, 0);  // accepted by the kernel, then closed
  EXPECT_EQ(readMessage(refused), "EOF");
  ::close(refused);

  server.withController([](Controller& c) { c.faults().refuseConnections = false; });
  // The listening socket has to outlive the refusals, so a new connection works as soon as the
  // fault is lifted.
  int again = connectTo(server.port());
  writeAll(again, frame("?VI"));
  EXPECT_TRUE(decode(readMessage(again)).valid);
  ::close(again);
}

TEST(SimTcpServer, ANewConnectionReplacesTheOldOne) {
  TcpServer server;
  ASSERT_TRUE(server.start(0));
  int first = connectTo(server.port());
  writeAll(first, frame("?VI"));
  // Waiting for this answer makes sure the first connection is really being served before the
  // second one arrives to replace it.
  EXPECT_TRUE(decode(readMessage(first)).valid);
  int second = connectTo(server.port());
  writeAll(second, frame("?VI"));
  EXPECT_TRUE(decode(readMessage(second)).valid);
  EXPECT_EQ(readMessage(first, 500), "EOF");
  ::close(first);
  ::close(second);
}

TEST(SimSerialServer, PseudoTerminalWithSpeedChange) {
  std::string link = tempPath("vkc-sim-pty");
  SerialServer server;
  std::string error;
  ASSERT_TRUE(server.startPty(link, &error)) << error;
  int fd = openTty(link);
  ASSERT_GE(fd, 0);
  writeAll(fd, frame("?IF"));
  EXPECT_EQ(decode(readMessage(fd)).data, "4471-VKC SW G01     ");
  EXPECT_EQ(server.appliedSpeed(), 57600u);
  writeAll(fd, frame("CS000F4240", 255));  // speed change to 1000000 as a broadcast
  // The broadcast gets no answer to wait for. This query is handled after it, so its answer shows
  // that the speed change is done and the applied speed can be checked.
  writeAll(fd, frame("?VI"));
  EXPECT_TRUE(decode(readMessage(fd)).valid);
  EXPECT_EQ(server.appliedSpeed(), 1000000u);
  termios t{};
  ::tcgetattr(fd, &t);
  // The new speed must also show in the terminal settings seen from the client's end, not just in
  // the server's own record.
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B1000000));
  ::close(fd);
  server.stop();
  // symlink_status looks at the link itself. A plain exists() would follow it to the closed
  // terminal and report false even if a dangling link had been left behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimSerialServer, AttachesToAnExistingTtyOfASocatPair) {
  if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat not installed";
  std::string deviceEnd = tempPath("vkc-sim-pair-a");
  std::string toolEnd = tempPath("vkc-sim-pair-b");
  std::string arg1 = "pty,raw,echo=0,link=" + deviceEnd;
  std::string arg2 = "pty,raw,echo=0,link=" + toolEnd;
  char* argv[] = {const_cast<char*>("socat"), arg1.data(), arg2.data(), nullptr};
  pid_t socat = 0;
  ASSERT_EQ(posix_spawnp(&socat, "socat", nullptr, nullptr, argv, environ), 0);
  // socat creates the two links some time after it has been spawned, so they are polled for up to
  // 200 * 10 ms = 2 s.
  for (int i = 0; i < 200 && !(std::filesystem::exists(deviceEnd) && std::filesystem::exists(toolEnd)); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  {
    // The inner block ends the server's life before socat is stopped, so the terminal does not
    // vanish under a running server.
    SerialServer server;
    std::string error;
    ASSERT_TRUE(server.startDevice(deviceEnd, &error)) << error;
    int fd = openTty(toolEnd);
    ASSERT_GE(fd, 0);
    writeAll(fd, frame("?VI"));
    EXPECT_EQ(decode(readMessage(fd)).data, "02000035");
    ::close(fd);
    server.stop();
  }
  ::kill(socat, SIGTERM);
  ::waitpid(socat, nullptr, 0);
}

// ---- the program ----

std::string simBinary() { return VKC_SIM_BINARY; }

// Starts the simulator program and returns its process id, or -1 if it could not be started. The
// caller has to collect the process with waitExit(), or it stays behind as a zombie.
pid_t spawnSim(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string bin = simBinary();
  argv.push_back(bin.data());
  // argv needs writable character pointers, so they point into this copy and into bin. Neither may
  // be changed or destroyed before posix_spawn has returned.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is standard error. Sending it to /dev/null keeps the program's messages out of
  // the test output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Blocks until the process ends and returns its exit code, or -1 if a signal killed it. A result
// of 0 after SIGTERM therefore means that the program caught the signal and left by itself.
int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimProgram, BadOptionsExitWithTwo) {
  // The values are an unknown option, a missing argument, a port above 65535, the broadcast
  // address 255, a version that is no number and a probability above 1. args[0] names the failing
  // case.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--port"}, {"--port", "70000"}, {"--address", "255"}, {"--version", "x"}, {"--drop-probability", "2"}}) {
    pid_t pid = spawnSim(args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid), 2) << args[0];
  }
}

TEST(SimProgram, ServesAPseudoTerminalAndTheSettingsFromItsOptions) {
  std::string link = tempPath("vkc-sim-prog");
  pid_t pid = spawnSim({"--pty", link, "--address", "3", "--version", "5.15", "--build", "7", "--ident", "TEST IDENT",
                        "--device-type", "4412", "--hardware-version", "1.50", "--flash-busy-time", "0",
                        "--unique-id", "0001-0A0B-00FF-1234-ABCD-0000", "--rdp-level", "1"});
  ASSERT_GT(pid, 0);
  // The link appears once the program has opened its terminal, so it also serves as the sign that
  // the program is ready. The wait is limited to 2 s.
  for (int i = 0; i < 200 && !std::filesystem::exists(link); ++i) std::this_thread::sleep_for(10ms);
  int fd = openTty(link);
  ASSERT_GE(fd, 0);
  writeAll(fd, frame("?VI", 3));
  Reply r = decode(readMessage(fd));
  // Version 5.15 is stored as 515, hex 0203, and followed by build 0007. Hardware version 1.50
  // becomes 150 in the same way.
  EXPECT_EQ(r.data, "02030007");
  EXPECT_EQ(r.address, 3);
  writeAll(fd, frame("?IF", 3));
  EXPECT_EQ(decode(readMessage(fd)).data, "TEST IDENT");
  writeAll(fd, frame("?VR006401", 3));
  EXPECT_EQ(decode(readMessage(fd)).data, hex8(4412));
  writeAll(fd, frame("?VR006501", 3));
  EXPECT_EQ(decode(readMessage(fd)).data, hex8(150));
  writeAll(fd, frame(psFloat(0x00020014, 1, 30.0f), 3));
  EXPECT_TRUE(decode(readMessage(fd)).ack);
  writeAll(fd, frame(prPayload(0x010100A6, 1), 3));
  EXPECT_EQ(decode(readMessage(fd)).data, hex8(0)) << "flash never busy";
  writeAll(fd, frame("?ID", 3));
  // The dashes of the option are for reading only; the answer is the plain 24 digits.
  EXPECT_EQ(decode(readMessage(fd)).data, "00010A0B00FF1234ABCD0000");
  writeAll(fd, frame("?JT00", 3));
  EXPECT_EQ(decode(readMessage(fd)).data, "01");
  ::close(fd);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
}

TEST(SimProgram, ThroughSocatOverTcp) {
  if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat not installed";
  // Pick a free port by binding to 0 once.
  TcpServer probe;
  ASSERT_TRUE(probe.start(0));
  std::uint16_t port = probe.port();
  // The port has to be released before the program can bind it.
  probe.stop();
  pid_t pid = spawnSim({"--port", std::to_string(port)});
  ASSERT_GT(pid, 0);
  std::string out;
  // The program may not be listening yet, so the request is repeated until an answer with its "!"
  // comes back, at most 100 times.
  for (int i = 0; i < 100 && out.find('!') == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    // printf turns %% into the start character, and the doubled backslash leaves the \r for printf
    // to expand. The CRC 7E65 is written out, so this test needs none of the frame helpers. socat
    // waits half a second after its input ends, which gives the answer time to arrive.
    std::string cmd = "printf '%%001234?IF7E65\\r' | timeout 2 socat -t 0.5 - TCP:127.0.0.1:" + std::to_string(port) + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[256];
    // Starting each attempt with an empty string keeps the final comparison to the output of the
    // last one.
    out.clear();
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  EXPECT_EQ(out, "!0012344471-VKC SW G01     94C3\r");
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid), 0);
}

TEST(SimOptions, ParsesEveryOption) {
  // --refuse-connections and -v take no value, so an option after them must not be swallowed as an
  // argument. "?PR=05" is split at the equals sign into the command prefix and the error code 5,
  // and "5.09" becomes 509.
  auto r = parseOptions({"--listen", "0.0.0.0", "--port", "0", "--address", "9", "--version", "5.09", "--build", "12",
                         "--branch", "3", "--ident", "X", "--seed", "99", "--reboot-time", "250", "--drop-every", "4",
                         "--drop-probability", "0.25", "--bad-crc-every", "5", "--bad-crc-probability", "0.1", "--delay",
                         "30", "--error-answer", "?PR=05", "--disconnect-after", "8", "--refuse-connections", "-v"});
  // An empty error is the sign of success. The fields are looked at only after that, since they
  // would mean little if parsing had stopped halfway.
  ASSERT_EQ(r.error, "");
  const auto& o = r.options;
  EXPECT_EQ(o.listen, "0.0.0.0");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(*o.address, 9);
  EXPECT_EQ(*o.version, 509);
  EXPECT_EQ(*o.build, 12);
  EXPECT_EQ(*o.branch, 3);
  EXPECT_EQ(*o.ident, "X");
  EXPECT_EQ(o.seed, 99u);
  EXPECT_EQ(*o.rebootMs, 250u);
  EXPECT_EQ(o.faults.dropEveryNth, 4u);
  EXPECT_DOUBLE_EQ(o.faults.dropProbability, 0.25);
  EXPECT_EQ(o.faults.badCrcEveryNth, 5u);
  EXPECT_EQ(o.faults.replyDelay, 30ms);
  EXPECT_EQ(o.faults.errorPrefix, "?PR");
  EXPECT_EQ(o.faults.errorCode, 5);
  EXPECT_EQ(o.faults.disconnectAfter, 8u);
  EXPECT_TRUE(o.faults.refuseConnections);
  EXPECT_TRUE(o.verbose);
  // This list is kept by hand, so a new option has to be added here for its place in the usage
  // text to be checked.
  for (const char* opt : {"--listen", "--port", "--pty", "--serial", "--address", "--version", "--build", "--ident",
                          "--seed", "--drop-every", "--drop-probability", "--bad-crc-every", "--delay", "--error-answer",
                          "--disconnect-after", "--refuse-connections", "--reboot-time", "--verbose", "--help"}) {
    EXPECT_NE(usageText().find(opt), std::string::npos) << opt;
  }
}

}  // namespace
}  // namespace vkc::sim::test
