// vkc-soak: hours of simulated controller time against the real window (chart, history,
// recorder log, a polling remote client, reconnections), with the process's resident memory
// and open file descriptors sampled as it goes. With --check it fails when descriptors were
// not all given back or the memory grew beyond a bound after the warm-up.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/soak/process_stats.h"
#include "tests/soak/soak_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Limits and defaults of a run. The wall time always applies, so a long `simHours` goal needs a
// larger `wallSeconds` too. The memory bound is held in kB while its option is given in MB: 64
// becomes 65536.
struct Options {
  double wallSeconds = 30;
  double simHours = 0;  // 0: wall time only
  double sampleSeconds = 5;
  double warmUpSeconds = 5;
  long maxRssGrowthKb = 64 * 1024;
  bool check = false;
  vkc::soak::SoakOptions session;
};

// The defaults are typed here a second time, so a change to one in the options must be repeated in
// this text.
const char kUsage[] = R"(Usage: vkc-soak [options]
  --wall-seconds S        stop after S seconds of wall time (default 30)
  --sim-hours H           stop earlier once H hours of controller time have passed
  --step-ms MS            controller time per communication cycle (default 1000)
  --sample-seconds S      wall time between samples (default 5)
  --warm-up-seconds S     wall time before the baseline sample (default 5)
  --drop-probability P    requests lost at random, each a reconnection (default 0.0002)
  --history-rows N        bound of the monitor history (default 120)
  --check                 exit 1 unless the descriptors at the end equal the baseline's
                          and the memory grew by less than --max-rss-growth-mb
  --max-rss-growth-mb MB  (default 64)
)";

// Returns false both for --help and for a bad command line; an empty `error` marks the help case.
// Options read before a failure stay stored in `o`.
bool parse(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      error.clear();
      return false;
    }
    if (a == "--check") {
      o.check = true;
      continue;
    }
    // The name is not looked up yet, so a last argument without a value may be a known option or
    // an unknown one.
    if (i + 1 >= argc) {
      error = "missing value or unknown option: " + a;
      return false;
    }
    const std::string text = argv[++i];
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "30s" stops at the "s". Writing the test as !(v >= 0)
    // refuses NaN as well as negative values.
    if (end == text.c_str() || *end != '\0' || !(v >= 0)) {
      error = "not a number: " + a + " " + text;
      return false;
    }
    // A value outside an option's range fails that option's condition and falls through to the
    // final else, as 1.5 does for --drop-probability.
    if (a == "--wall-seconds") o.wallSeconds = v;
    else if (a == "--sim-hours") o.simHours = v;
    else if (a == "--step-ms" && v >= 1) o.session.step = std::chrono::milliseconds(static_cast<long>(v));
    else if (a == "--sample-seconds" && v > 0) o.sampleSeconds = v;
    else if (a == "--warm-up-seconds") o.warmUpSeconds = v;
    else if (a == "--drop-probability" && v <= 1) o.session.dropProbability = v;
    else if (a == "--history-rows" && v >= 1) o.session.historyRows = static_cast<int>(v);
    else if (a == "--max-rss-growth-mb") o.maxRssGrowthKb = static_cast<long>(v * 1024);
    else {
      error = "unknown option or value out of range: " + a + " " + text;
      return false;
    }
  }
  return true;
}

// One row of the table. `rssKb` and `descriptors` are -1 when /proc could not be read.
struct Sample {
  double wallSeconds;
  double simHours;
  long cycles;
  long reconnects;
  long remoteReplies;
  long rssKb;
  int descriptors;
  long long logBytes;
};

// The column widths match the heading printed in main. Flushing after each row shows progress even
// when the output goes to a pipe or file.
void print(const char* what, const Sample& s) {
  std::printf("| %-8s | %8.1f | %8.2f | %8ld | %6ld | %8ld | %9.1f | %5d | %10.1f |\n", what, s.wallSeconds, s.simHours,
              s.cycles, s.reconnects, s.remoteReplies, static_cast<double>(s.rssKb) / 1024.0, s.descriptors,
              static_cast<double>(s.logBytes) / 1024.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication is built, which picks its platform then. A platform set by the
  // caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Options options;
  std::string error;
  if (!parse(argc, argv, options, error)) {
    std::fprintf(stderr, "%s%s", error.empty() ? "" : ("vkc-soak: " + error + "\n").c_str(), kUsage);
    // Exit codes: 0 for help or a good run, 2 for a bad command line, 1 for a run that failed.
    return error.empty() ? 0 : 2;
  }
  QApplication app(argc, argv);
  const Clock::time_point begin = Clock::now();
  const auto wall = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  bool ok = true;
  {
    // The block destroys the session, and the window with it, while `app` still exists.
    vkc::soak::SoakSession session(options.session);
    const auto sample = [&] {
      // Comes before the descriptors are counted, so that connections the tool has already closed
      // do not look like a leak.
      session.tidyListener();
      return Sample{wall(),
                    session.simulatedHours(),
                    session.cycles(),
                    session.reconnects(),
                    session.remoteReplies(),
                    vkc::soak::residentKb(),
                    vkc::soak::openDescriptors(),
                    session.logBytes()};
    };
    QString startError;
    if (!session.start(startError)) {
      std::fprintf(stderr, "vkc-soak: %s\n", qPrintable(startError));
      return 1;
    }
    std::printf("| sample   | wall s   | sim h    | cycles   | lost   | remote   | RSS MB    | fds   | log KiB    |\n"
                "|----------|----------|----------|----------|--------|----------|-----------|-------|------------|\n");
    print("start", sample());
    std::vector<Sample> samples;
    std::optional<Sample> baseline;
    double nextSample = options.sampleSeconds;
    const auto done = [&] {
      return wall() >= options.wallSeconds || (options.simHours > 0 && session.simulatedHours() >= options.simHours);
    };
    while (!done()) {
      session.step();
      // Taken once, at the first connected step after the warm-up. A sample between connections
      // could hold a different number of descriptors and spoil the exact comparison at the end.
      if (!baseline && wall() >= options.warmUpSeconds && session.connected()) {
        baseline = sample();
        print("baseline", *baseline);
      }
      if (wall() >= nextSample) {
        print("sample", sample());
        // Adding to the planned time, not to the current one, keeps samples at 5, 10, 15 s without
        // drift.
        nextSample += options.sampleSeconds;
      }
    }
    // Turns the random losses off and steps until connected, so the end is measured in the same
    // state as the baseline. A failure counts even without --check.
    if (!session.settle()) {
      std::fprintf(stderr, "vkc-soak: the tool did not connect again at the end\n");
      ok = false;
    }
    const Sample end = sample();
    print("end", end);
    // A run that ends before the warm-up has no baseline; the end is then compared with itself and
    // shows no growth.
    if (!baseline) baseline = end;
    const long growthKb = end.rssKb - baseline->rssKb;
    std::printf("descriptors: %d at the baseline, %d at the end; RSS growth after warm-up: %.1f MB\n", baseline->descriptors,
                end.descriptors, static_cast<double>(growthKb) / 1024.0);
    if (options.check) {
      // Equality is required, so fewer descriptors than at the baseline fail too.
      if (end.descriptors != baseline->descriptors) {
        std::fprintf(stderr, "vkc-soak: %d descriptors at the end, %d at the baseline\n", end.descriptors,
                     baseline->descriptors);
        ok = false;
      }
      if (growthKb > options.maxRssGrowthKb) {
        std::fprintf(stderr, "vkc-soak: resident memory grew by %ld kB (bound %ld kB)\n", growthKb, options.maxRssGrowthKb);
        ok = false;
      }
      // This and the next test guard against an empty success: steady memory proves little if the
      // remote client or the reconnections were never exercised. With a drop probability of 0 no
      // loss is expected.
      if (end.remoteReplies == 0) {
        std::fprintf(stderr, "vkc-soak: the remote client never had a reply\n");
        ok = false;
      }
      if (end.reconnects == 0 && options.session.dropProbability > 0) {
        std::fprintf(stderr, "vkc-soak: no connection was lost, the reconnection path went untried\n");
        ok = false;
      }
    }
  }
  return ok ? 0 : 1;
}
