#include "files/settings_dump.h"

#include <array>
#include <cmath>
#include <limits>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "files/whole_file.h"
#include "link/connection_manager.h"
#include "link/crc32_words.h"
#include "link/frame_codec.h"
#include "link/request_layer.h"
#include "params/parameter_engine.h"
#include "controls/file_dialogs.h"

namespace vkc {
namespace {

const QString kSendCaption = QStringLiteral("Send zrpar String");

// The firmware version x 100 as the label shows it (4.51 gives 451), halves to the even
// neighbour; nothing when the label shows no such number.
std::optional<std::uint32_t> versionTimes100(const QString& shown, const NumberText& numbers) {
  const std::optional<double> version = numbers.toDouble(shown);
  if (!version) return std::nullopt;
  // Rounding instead of truncating matters because decimal fractions are inexact in binary: 4.35 *
  // 100.0 comes out just below 435, and a plain cast would give 434 and so another CRC.
  const double scaled = std::nearbyint(*version * 100.0);
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too. Casting a value outside the range would be undefined behaviour.
  if (!(scaled >= 0.0 && scaled <= std::numeric_limits<std::uint32_t>::max())) return std::nullopt;
  return static_cast<std::uint32_t>(scaled);
}

// Takes both cases, so 'b' and 'B' both give 11. Any other character, the terminating zero of an
// empty text included, gives nothing.
std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

}  // namespace

// The sweep keeps the address of rows_, so this object has to stay where it is while registered.
// The callback appends to zrparData_, which is constructed after rows_, and may therefore run only
// once construction is over.
SettingsDump::SettingsDump(SettingsDumpControls controls, ParameterEngine& params, RequestLayer& requests,
                           Dialogs& dialogs)
    : controls_(controls),
      params_(params),
      requests_(requests),
      dialogs_(dialogs),
      rows_(params.limits(), params.numbers(),
            [this](std::uint32_t parId, std::uint8_t inst, std::uint32_t value) {
              CreateFile_zrpar_AddPar(parId, inst, value);
            }) {
  params_.sweep().setHandler(ParConfigMode::Dump, &rows_);
}

// Unregisters the handler before rows_ is destroyed; a later Dump sweep would otherwise call into
// a dead object.
SettingsDump::~SettingsDump() { params_.sweep().setHandler(ParConfigMode::Dump, nullptr); }

void SettingsDump::CreateFile_zrpar() {
  const std::optional<FileDialogRequest> request = fileDialogRequest(QStringLiteral("saveFileDialog_zrpar"));
  if (!request) return;
  const std::optional<QString> path = dialogs_.chooseFile(*request);
  // A dismissed dialog ends here without a message and without touching any file.
  if (!path || path->isEmpty()) return;
  if (const std::optional<QString> error = writeDump(*path)) {
    dialogs_.showMessage({QStringLiteral("The settings dump file could not be written; nothing was changed.\n%1\n%2")
                              .arg(*path, *error),
                          QStringLiteral("Create zrpar File"), MessageButtons::OK, MessageIcon::Error, {}});
  }
}

std::optional<QString> SettingsDump::writeDump(const QString& path) {
  // The Dump pass only appends, so lines of an earlier dump must go first. The buffer keeps the
  // new lines afterwards, where zrparData() can read them.
  zrparData_.clear();
  params_.PAR_Config(ParConfigMode::ClosingOnly);
  params_.PAR_Config(ParConfigMode::Dump);
  return writeWholeFile(path, zrparData_);
}

// Fixed columns without separators: parId in characters 0 to 7, inst in 8 and 9, value in 10 to
// 17, the CRC in 18 to 25, then CR and LF. That is 8 + 2 + 8 + 8 = 26 characters plus the line
// end, 28 bytes; an inst of 1 reads "01".
void SettingsDump::CreateFile_zrpar_AddPar(std::uint32_t parId, std::uint8_t inst, std::uint32_t value) {
  std::array<char, 28> line{};
  AddUlHex(line.data(), parId);
  AddUcHex(line.data() + 8, inst);
  AddUlHex(line.data() + 10, value);
  AddUlHex(line.data() + 18, CalcDownloadSettingsCRC(parId, inst, value));
  line[26] = '\r';
  line[27] = '\n';
  zrparData_.append(line.data(), static_cast<qsizetype>(line.size()));
}

std::uint32_t SettingsDump::CalcDownloadSettingsCRC(std::uint32_t parId, std::uint8_t inst, std::uint32_t value) {
  const std::optional<std::uint32_t> version = versionTimes100(controls_.version.text(), params_.numbers());
  const std::optional<std::uint32_t> build = params_.numbers().toUInt32(controls_.build.text());
  if (!version || !build) {
    dialogs_.showMessage({QStringLiteral("Firmware or Build Version conversion error."),
                          QStringLiteral("Create zrpar File"), MessageButtons::OK, MessageIcon::Error, {}});
  }
  // The CRC runs on from word to word, so the order is part of the format: parId, inst, value,
  // identification, version, build. Each item goes in as a full 32-bit word, inst and the single
  // identification characters too.
  std::uint32_t crc = kCRC32Start;
  for (const std::uint32_t word : {parId, std::uint32_t{inst}, value}) crc = CRC32Calc(crc, word);
  for (std::uint32_t i = 0; i < kIdentificationLength; ++i) {
    // The cast to unsigned char keeps a character above 0x7F from being sign-extended where char
    // is signed; 0xE9 would otherwise enter as 0xFFFFFFE9.
    crc = CRC32Calc(crc, static_cast<unsigned char>(kIdentificationString[i]));
  }
  crc = CRC32Calc(crc, version.value_or(0));
  // Without a version the build counts as 0 too.
  return CRC32Calc(crc, version && build ? *build : 0);
}

void SettingsDump::Send_zrpar_FileString() {
  // Blanks and a line end come along when a line is copied out of a file; they are no part of
  // the sealed line, and the controller would take them for a modified line.
  const QString text = controls_.sendText.text().trimmed();
  if (text.size() > kMaxSendLength) {
    dialogs_.showMessage({QStringLiteral("String is too long!"), kSendCaption, MessageButtons::OK,
                          MessageIcon::Information, {}});
    return;
  }
  // A line end inside (two lines pasted as one) or any other byte a frame cannot carry is
  // refused here, with the connection kept, rather than by the frame codec.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const char byte = c <= 0xFF ? static_cast<char>(c) : '\0';
    if (!CheckRequestPayload(&byte, 1).ok()) {
      dialogs_.showMessage({QStringLiteral("The string holds a character that cannot be sent (character %1); "
                                           "nothing was sent.\nSend one line at a time.")
                                .arg(i + 1),
                            kSendCaption, MessageButtons::OK, MessageIcon::Error, {}});
      return;
    }
  }
  const QByteArray payload = QByteArrayLiteral("?SD") + text.toLatin1();
  if (requests_.Control_Query(0, static_cast<std::uint32_t>(payload.size()), payload.constData())) {
    requests_.CommError();
    return;
  }
  // A reply that does not start with a digit (an empty one, say) is no verdict at all.
  switch (hexDigit(requests_.USB_FrameData()[0]).value_or(-1)) {
    case 0:
      dialogs_.showMessage(
          {QStringLiteral("String accepted"), kSendCaption, MessageButtons::OK, MessageIcon::Information, {}});
      break;
    case 1:
      dialogs_.showMessage({QStringLiteral("CRC wrong: Possible causes:\n"
                                           "- The *.zrpar File has been modified\n"
                                           "- The firmware version is not exactly the same as it was while the "
                                           "*.zrpar file has been created\n"
                                           "- The *.zrpar File was created for an other device."),
                            kSendCaption, MessageButtons::OK, MessageIcon::Error, {}});
      break;
    default:
      dialogs_.showMessage({QStringLiteral("Unknown feedback from microcontroller"), kSendCaption, MessageButtons::OK,
                            MessageIcon::Error, {}});
      break;
  }
}

}  // namespace vkc
