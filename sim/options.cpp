/*
 * Turns the simulator's command-line arguments into a SimOptions value and holds the help text.
 * parseOptions walks the arguments once, from left to right, and passes text that needs converting
 * to small parsers that return false when they refuse it. The first argument it cannot use ends
 * the walk with a message in the result's error, and the options are then only partly filled. A
 * caller therefore has to look at error before it uses the options. Nothing is printed, opened or
 * started here; help and frame requests are only recorded.
 */
#include "sim/options.h"

#include <charconv>
#include <cmath>

namespace vkc::sim {
namespace {

// Decimal only, and the whole text must be digits: from_chars skips no spaces, takes no plus sign,
// and takes no minus sign for an unsigned type. The caller's max must fit T, because the cast at
// the end does not check. On failure out keeps its old value.
template <class T>
bool parseUnsigned(const std::string& text, T& out, std::uint64_t max) {
  // Parsing in 64 bits and comparing with max afterwards keeps a large number from wrapping into
  // the smaller type. With a 16-bit port, "70000" is read as 70000 and refused, where a plain cast
  // would give 4464.
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  // The pointer test refuses trailing text: "80x" converts to 80 but stops at the x, one character
  // before the end.
  if (ec != std::errc() || p != text.data() + text.size() || text.empty() || v > max) return false;
  out = static_cast<T>(v);
  return true;
}

// Takes what std::stod takes, including leading spaces and exponents such as "1e2". Range checks
// are left to the caller.
bool parseDouble(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    // stod stops quietly at the first character it cannot use, so "5.12a" gives 5.12 with used = 4
    // against a size of 5, and is refused.
    return used == text.size();
  } catch (...) {
    // stod throws both for text that is no number and for one outside the range of double; either
    // way the caller just sees a refused value.
    return false;
  }
}

// "5.12" -> 512
bool parseVersion(const std::string& text, std::uint16_t& out) {
  double v = 0;
  // 655.35 is the largest version that fits, since 100 times that is 65535, the top of 16 bits.
  if (!parseDouble(text, v) || v < 0 || v > 655.35) return false;
  // Rounding is needed because most decimal fractions are not exact in binary: 0.29 * 100.0 comes
  // out just below 29, and a plain cast would store 28.
  out = static_cast<std::uint16_t>(std::lround(v * 100.0));
  return true;
}

// "FLAGS[@STAGE]": hex flags (an optional 0x), stage activate, clear, download or verify.
bool parseBootloaderError(const std::string& text, std::uint32_t& flags, BootloaderErrorStage& stage) {
  const auto at = text.find('@');
  // Without an "@", at is npos and substr returns the whole text, so both forms share the code
  // below.
  std::string digits = text.substr(0, at);
  // from_chars does not know the "0x" prefix in base 16; it would read the 0 and stop at the x.
  // "0x20@clear" becomes "20" here and then flags = 32.
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.erase(0, 2);
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), flags, 16);
  // More than 32 bits is reported through ec. Zero is refused as well, as it would add no flag to
  // the status.
  if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty() || flags == 0) return false;
  if (at == std::string::npos) {
    stage = BootloaderErrorStage::Verify;
    return true;
  }
  // The name must match exactly, in lower case. An "@" with nothing after it gives an empty name
  // and is refused; it does not fall back to verify.
  const std::string name = text.substr(at + 1);
  if (name == "activate") stage = BootloaderErrorStage::Activate;
  else if (name == "clear") stage = BootloaderErrorStage::Clear;
  else if (name == "download") stage = BootloaderErrorStage::Download;
  else if (name == "verify") stage = BootloaderErrorStage::Verify;
  else return false;
  return true;
}

// Up to 8 hexadecimal digits, "0x" allowed.
bool parseHex32(std::string digits, std::uint32_t& out) {
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.erase(0, 2);
  // The length limit counts leading zeros too, so nine digits are refused even when their value
  // would fit. Eight hexadecimal digits cannot exceed 32 bits.
  if (digits.empty() || digits.size() > 8) return false;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out, 16);
  return ec == std::errc() && p == digits.data() + digits.size();
}

// Six groups of four hexadecimal digits, as the tool shows them ("0043-0025-...") or without
// the dashes.
bool parseUniqueId(std::string text, std::array<std::uint16_t, 6>& out) {
  // 24 digits and 5 dashes make 29 characters; the dashes must stand at 4, 9, 14, 19 and 24.
  if (text.size() == 29) {
    for (std::size_t dash = 4; dash < 29; dash += 5) {
      if (text[dash] != '-') return false;
    }
    // Removes each dash, including one in a digit's place; the text is then shorter than 24 and
    // fails the next test.
    std::erase(text, '-');
  }
  if (text.size() != 24) return false;
  for (std::size_t k = 0; k < 6; ++k) {
    const char* first = text.data() + 4 * k;
    // Each group is parsed within its own four characters, so it fits 16 bits. A character that is
    // not a hexadecimal digit stops the parse early and p falls short of first + 4. Groups before
    // a bad one are already written, so out is only usable when the result is true.
    auto [p, ec] = std::from_chars(first, first + 4, out[k], 16);
    if (ec != std::errc() || p != first + 4) return false;
  }
  return true;
}

}  // namespace

// The defaults and limits quoted here are plain text, not taken from SimOptions or the checks in
// parseOptions, so a change there has to be repeated here by hand. The raw literal ends at the
// first closing parenthesis directly followed by a double quote, so the help text must not contain
// that pair.
std::string usageText() {
  return R"(Usage: vkc-sim [options]
A simulated two-channel VKC Peltier controller speaking ZrCom.

Transport (TCP unless --pty or --serial is given):
  --listen ADDR            TCP listen address (default 127.0.0.1)
  --port N                 TCP port (default 50000; 0 picks a free port)
  --pty PATH               create a pseudo-terminal and a symlink PATH to it
  --serial DEV             attach to an existing tty (8N1, raw)

Identity:
  --address N              device address 0..254 (default 0)
  --version X.YY           firmware version (default 5.12)
  --build N                firmware build number (default 53)
  --branch N               branch identifier for "?BI" (default 1)
  --ident TEXT             identification string for "?IF" (default "4471-VKC SW G01     ")
  --unique-id ID           unique identifier for "?ID": six groups of 4 hex digits, with or
                           without dashes (default 0043-0025-3331-5716-3833-3337)
  --reboot-time MS         silent time after "RS" (default 1000)
  --initial-speed BAUD     serial speed after power-up (default 57600)
  --seed N                 seed of noise and random faults (default 1)
  --time-scale F           run the device's clock F times faster than the wall clock (1 to
                           1000, default 1): the thermal model, tuning, tables, reboots, flash
                           busy, delays and wire time; for tests that would otherwise wait
  --wire-time              hold every answer back by the time its request and itself take on
                           a serial line at the current speed (10 bits a byte), on TCP too,
                           where the speed is --initial-speed unless a "CS" changed it

Hardware:
  --device-type N          device type, ZrCom value 100 (default 4415); with the hardware
                           version it selects the measurement ADC: 4410, 4411, 4422, 4423
                           an ADS1247 (3 V); 4415 before hardware 3.00 an ADS1247 (5 V), from
                           3.00 on an ADS1220; every other type an ADS1220
  --hardware-version X.YY  hardware version, ZrCom value 101 (default 3.00)
  --serial-number N        serial number, ZrCom value 102 (default 4711); two simulators with
                           different numbers stand for two controllers
  --flash-busy-time MS     how long the flash status shows busy after a setting is written
                           (default 200; 0: never busy)

Bootloader ("?BC", "?BS"):
  --clear-time MS          time the clear command takes before it answers (default 4000,
                           longer than the tool's normal time-out)
  --install-version X.YY   firmware version a successful update installs (default 5.13);
                           the device reboots after the boot command and comes back with it
  --bootloader-error FLAGS[@STAGE]
                           add these flags (hex, e.g. 0x20) to the status from STAGE on:
                           activate, clear, download, or verify (default: the verdict on
                           the downloaded file, in place of 0x4)

Lookup tables ("?LT1", "?LT2", ZrCom 52000 to 52012):
  --lut-busy-every N       answer every Nth page or check request "busy"

Read-out protection ("?JT"):
  --rdp-level N            protection level 0..2 at start (default 0); a change needs the
                           code, and level 2 is for good
  --rdp-code HEX           confirmation code a level change must carry (default 5244504C)

Faults:
  --drop-every N           no answer to every Nth request
  --drop-probability P     no answer with probability P (0..1)
  --bad-crc-every N        corrupt the CRC of every Nth answer
  --bad-crc-probability P  corrupt the CRC of an answer with probability P
  --delay MS               answer every request MS milliseconds late
  --trickle-ms N           send the answers one byte every N milliseconds (a slow or
                           broken line); with --delay the first byte leaves MS late
  --error-answer PREFIX[=XX]
                           answer "+XX" (hex, default 02) to payloads starting with PREFIX
  --disconnect-after N     close the TCP connection at its Nth request
  --refuse-connections     accept TCP connections and close them at once

Other:
  --frame PAYLOAD          print the request frame for PAYLOAD (to --address, with its CRC and
                           carriage return) and exit; for typing requests by hand
  --sequence N             sequence number of --frame (default 4660 = 0x1234)
  -v, --verbose            log every request and answer to stderr
  -h, --help               show this help
Signals: SIGUSR1 reboots the device now (as "RS"); SIGINT/SIGTERM stop.
)";
}

// Each option is compared as a whole argument and its value is the next argument, so
// "--port=50000" is an unknown option while "--port 50000" works.
ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  SimOptions& o = r.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument and moves i past it, so the loop does not read it as an option.
    // It is taken whatever it looks like: in "--pty --verbose" the path becomes "--verbose".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        r.error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // a is a reference bound before i moved, so the message still names the option and not its
    // value. The callers write "return bad(v), r": the comma sets the error first and then returns
    // r.
    auto bad = [&](const std::string& v) { r.error = "bad value '" + v + "' for " + a; };
    std::string v;
    if (a == "-h" || a == "--help") {
      // Parsing goes on after this, so a bad argument later on the line still sets an error beside
      // help.
      o.help = true;
    } else if (a == "-v" || a == "--verbose") {
      o.verbose = true;
    } else if (a == "--wire-time") {
      o.wireTime = true;
    } else if (a == "--refuse-connections") {
      o.faults.refuseConnections = true;
    } else if (a == "--listen") {
      if (!value(o.listen)) return r;
    } else if (a == "--pty") {
      if (!value(o.pty)) return r;
    } else if (a == "--serial") {
      if (!value(o.serial)) return r;
    } else if (a == "--frame") {
      if (!value(v)) return r;
      o.framePayload = v;
    } else if (a == "--sequence") {
      if (!value(v)) return r;
      if (!parseUnsigned(v, o.sequence, 65535)) return bad(v), r;
    } else if (a == "--ident") {
      if (!value(v)) return r;
      o.ident = v;
    } else if (a == "--port") {
      if (!value(v)) return r;
      if (!parseUnsigned(v, o.port, 65535)) return bad(v), r;
    } else if (a == "--address") {
      if (!value(v)) return r;
      std::uint8_t x = 0;
      // The limit is checked before the value is narrowed to 8 bits: 255 is refused, and 256
      // cannot turn into address 0.
      if (!parseUnsigned(v, x, 254)) return bad(v), r;
      o.address = x;
    } else if (a == "--version") {
      if (!value(v)) return r;
      std::uint16_t x = 0;
      if (!parseVersion(v, x)) return bad(v), r;
      o.version = x;
    } else if (a == "--build" || a == "--branch") {
      if (!value(v)) return r;
      std::uint16_t x = 0;
      if (!parseUnsigned(v, x, 65535)) return bad(v), r;
      (a == "--build" ? o.build : o.branch) = x;
    } else if (a == "--reboot-time" || a == "--initial-speed" || a == "--clear-time") {
      if (!value(v)) return r;
      std::uint32_t x = 0;
      // One ceiling serves three options with different units: ten million is 10000 seconds for
      // the two times and a baud rate for the speed. Zero passes for each of them.
      if (!parseUnsigned(v, x, 10000000)) return bad(v), r;
      (a == "--reboot-time" ? o.rebootMs : a == "--initial-speed" ? o.initialSpeed : o.clearTimeMs) = x;
    } else if (a == "--install-version") {
      if (!value(v)) return r;
      std::uint16_t x = 0;
      if (!parseVersion(v, x)) return bad(v), r;
      o.installVersion = x;
    } else if (a == "--bootloader-error") {
      if (!value(v)) return r;
      if (!parseBootloaderError(v, o.bootloaderErrorFlags, o.bootloaderErrorStage)) return bad(v), r;
    } else if (a == "--device-type") {
      if (!value(v)) return r;
      std::uint16_t x = 0;
      if (!parseUnsigned(v, x, 65535)) return bad(v), r;
      o.deviceType = x;
    } else if (a == "--serial-number") {
      if (!value(v)) return r;
      std::uint32_t x = 0;
      // The ceiling is the largest signed 32-bit number, although x itself is unsigned.
      if (!parseUnsigned(v, x, 2147483647U)) return bad(v), r;
      o.serialNumber = x;
    } else if (a == "--hardware-version") {
      if (!value(v)) return r;
      std::uint16_t x = 0;
      if (!parseVersion(v, x)) return bad(v), r;
      o.hardwareVersion = x;
    } else if (a == "--flash-busy-time") {
      if (!value(v)) return r;
      std::uint32_t x = 0;
      if (!parseUnsigned(v, x, 600000)) return bad(v), r;
      o.flashBusyMs = x;
    } else if (a == "--unique-id") {
      if (!value(v)) return r;
      // Parsed into a local array, so a text that fails halfway leaves the stored identifier
      // untouched.
      std::array<std::uint16_t, 6> id{};
      if (!parseUniqueId(v, id)) return bad(v), r;
      o.uniqueId = id;
    } else if (a == "--rdp-level") {
      if (!value(v)) return r;
      std::uint8_t x = 0;
      if (!parseUnsigned(v, x, 2)) return bad(v), r;
      o.rdpLevel = x;
    } else if (a == "--rdp-code") {
      if (!value(v)) return r;
      std::uint32_t x = 0;
      if (!parseHex32(v, x)) return bad(v), r;
      o.rdpCode = x;
    } else if (a == "--seed") {
      if (!value(v)) return r;
      if (!parseUnsigned(v, o.seed, 0xFFFFFFFFu)) return bad(v), r;
    } else if (a == "--time-scale") {
      if (!value(v)) return r;
      // The range is written as a negated "inside" test because stod also reads "nan": a
      // comparison with it is false, so the negation refuses it.
      if (!parseDouble(v, o.timeScale) || !(o.timeScale >= 1.0 && o.timeScale <= 1000.0)) return bad(v), r;
    } else if (a == "--lut-busy-every") {
      if (!value(v)) return r;
      if (!parseUnsigned(v, o.lutBusyEvery, 1000000000)) return bad(v), r;
    } else if (a == "--drop-every" || a == "--bad-crc-every" || a == "--disconnect-after") {
      if (!value(v)) return r;
      unsigned x = 0;
      if (!parseUnsigned(v, x, 1000000000)) return bad(v), r;
      (a == "--drop-every" ? o.faults.dropEveryNth
                           : a == "--bad-crc-every" ? o.faults.badCrcEveryNth : o.faults.disconnectAfter) = x;
    } else if (a == "--drop-probability" || a == "--bad-crc-probability") {
      if (!value(v)) return r;
      double p = 0;
      if (!parseDouble(v, p) || p < 0 || p > 1) return bad(v), r;
      (a == "--drop-probability" ? o.faults.dropProbability : o.faults.badCrcProbability) = p;
    } else if (a == "--delay") {
      if (!value(v)) return r;
      unsigned ms = 0;
      // At most one hour.
      if (!parseUnsigned(v, ms, 3600000)) return bad(v), r;
      o.faults.replyDelay = std::chrono::milliseconds(ms);
    } else if (a == "--trickle-ms") {
      if (!value(v)) return r;
      unsigned ms = 0;
      if (!parseUnsigned(v, ms, 60000)) return bad(v), r;
      o.faults.trickle = std::chrono::milliseconds(ms);
    } else if (a == "--error-answer") {
      if (!value(v)) return r;
      // Splits at the first "=": "?VR=1F" gives the prefix "?VR" and the code 31. A prefix
      // therefore cannot contain "=" itself.
      auto eq = v.find('=');
      std::string prefix = v.substr(0, eq);
      if (prefix.empty()) return bad(v), r;
      o.faults.errorPrefix = prefix;
      // Without "=" the error code keeps the value it had, which after an earlier --error-answer
      // with a code is that earlier code.
      if (eq != std::string::npos) {
        std::string code = v.substr(eq + 1);
        unsigned c = 0;
        auto [p, ec] = std::from_chars(code.data(), code.data() + code.size(), c, 16);
        // The code is bare hexadecimal here: "0x05" is refused because the parse stops at the x.
        // Values above FF do not fit the one-byte code.
        if (ec != std::errc() || p != code.data() + code.size() || code.empty() || c > 255) return bad(v), r;
        o.faults.errorCode = static_cast<std::uint8_t>(c);
      }
    } else {
      r.error = "unknown option '" + a + "' (see --help)";
      return r;
    }
  }
  // Tested after the loop so that the order of the two options does not matter. Earlier errors
  // have already returned, so this message replaces none.
  if (!o.pty.empty() && !o.serial.empty()) r.error = "--pty and --serial exclude each other";
  return r;
}

}  // namespace vkc::sim
