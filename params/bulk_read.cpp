#include "params/bulk_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/control.h"
#include "link/frame_codec.h"
#include "link/request_layer.h"
#include "params/limits_store.h"
#include "params/number_text.h"

namespace vkc {

bool BulkParRegistry::add(const sBulkParRecords& record, Control& label, Control* list) {
  if (BulkParIndex >= kCapacity) return false;
  const auto i = static_cast<std::size_t>(BulkParIndex++);
  BulkParRecords[i] = record;
  BulkParRecord_LabelValues[i] = &label;
  BulkParRecord_ComboValues[i] = list;
  return true;
}

void BulkParRegistry::registerNumeric(std::int32_t inst, std::uint32_t parId, double factor, std::int32_t nbDeci,
                                      Control& label) {
  add({inst, parId, factor, nbDeci, kNumeric, 0}, label, nullptr);
}

void BulkParRegistry::registerSelection(std::int32_t inst, std::uint32_t parId, std::int32_t offset, Control& label,
                                        Control& list) {
  add({inst, parId, 1.0, -1, kSelection, offset}, label, &list);
}

bool BulkParRegistry::BulkParMultipleValues() {
  // "?PX", a count of 2 and 10 characters per record.
  char payload[5 + 10 * kChunkSize];
  for (int first = 0; first < BulkParIndex; first += kChunkSize) {
    const int count = std::min(kChunkSize, BulkParIndex - first);
    payload[0] = '?';
    payload[1] = 'P';
    payload[2] = 'X';
    AddUcHex(payload + 3, static_cast<std::uint8_t>(count));
    for (int k = 0; k < count; ++k) {
      const sBulkParRecords& record = BulkParRecords[static_cast<std::size_t>(first + k)];
      AddUlHex(payload + 5 + 10 * k, record.ParID);
      AddUcHex(payload + 13 + 10 * k, static_cast<std::uint8_t>(record.Inst));
    }
    const auto address = static_cast<std::uint8_t>(requests_.state().ServiceSWAddress);
    if (requests_.Service_Query(address, static_cast<std::uint32_t>(5 + 10 * count), payload)) {
      requests_.CommError();
      return true;
    }
    // A reply shorter than the request asked for shows the values it carries; the labels of
    // the missing ones keep their text instead of showing what an earlier reply left behind.
    const char* reply = requests_.USB_FrameData();
    const auto carried = static_cast<int>(strnlen(reply, kFrameBufferSize) / 8);
    for (int k = 0; k < std::min(count, carried); ++k) show(first + k, HexToUl(reply + 8 * k));
  }
  return false;
}

void BulkParRegistry::show(int i, std::uint32_t word) {
  const auto slot = static_cast<std::size_t>(i);
  const sBulkParRecords& record = BulkParRecords[slot];
  Control& label = *BulkParRecord_LabelValues[slot];
  if (record.Kind == kNumeric) {
    showNumeric(record, label, word);
    return;
  }
  // Entry 0 is the empty "no change" entry, so the value `offset` shows entry 1.
  const Control& list = *BulkParRecord_ComboValues[slot];
  const std::int64_t entry = static_cast<std::int64_t>(static_cast<std::int32_t>(word)) - record.offset + 1;
  if (entry >= 0 && entry < list.items().size()) {
    label.setText(list.items().at(static_cast<qsizetype>(entry)));
  } else {
    label.setText(QStringLiteral("ERROR!"));
  }
}

void BulkParRegistry::showNumeric(const sBulkParRecords& record, Control& label, std::uint32_t word) {
  const sParLimits limits = limits_.PAR_LimitStoreGetLimit(record.ParID, static_cast<std::uint8_t>(record.Inst));
  if (limits.isInteger()) {
    const double x = record.Factor * static_cast<std::int32_t>(word);
    label.setText(numbers_.show(x, record.NbDeci));
    label.setTag(label.text());
  } else if (limits.isFloat()) {
    const float w = sParLimits::wordToFloat(word);
    // A negative factor shows the reciprocal: the control-loop rate is reported as a period.
    const auto x = static_cast<float>(record.Factor >= 0 ? static_cast<double>(w) * record.Factor
                                                         : -record.Factor / static_cast<double>(w));
    // Not a number, and also a period of 0 or an infinite value: there is no value to show.
    if (!std::isfinite(x)) {
      label.setText(QStringLiteral("NA"));
      label.setTag(QString());
      return;
    }
    label.setText(numbers_.showFloat(x, record.NbDeci));
    label.setTag(numbers_.generalFloat(x));
  } else {
    label.setText(QStringLiteral("Typ Err"));
    label.setTag(QStringLiteral("Typ Err"));
  }
}

}  // namespace vkc
