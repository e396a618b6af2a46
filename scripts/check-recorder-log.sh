#!/usr/bin/env bash
# Has a spreadsheet program (LibreOffice Calc, headless) open a real-time recorder log and
# checks what it computes: the first data row's time formula must give that row's date-time
# plus its milliseconds, to the millisecond, and no other row may hold a formula.
#
# Usage: scripts/check-recorder-log.sh [LOG.csv]
#   Without a log, one is recorded by the recorder's end-to-end test (three simulated minutes
#   at 90 samples per second) of the build folder $BUILD_DIR (default build-test).
# Without soffice on the PATH the check is skipped (exit 0): CI checks the formula text with
# its own reading of it instead.
set -euo pipefail

if ! command -v soffice >/dev/null 2>&1; then
  echo "soffice not found: spreadsheet check skipped"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

log=${1:-}
if [ -z "$log" ]; then
  test_binary="${BUILD_DIR:-build-test}/tests/recorder/test_recorder_end_to_end"
  if [ ! -x "$test_binary" ]; then
    echo "no $test_binary: build it, or name a log" >&2
    exit 2
  fi
  log="$work/recorded.csv"
  QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp" VKC_RECORDER_LOG_COPY="$log" \
    "$test_binary" --gtest_filter='RecorderLogEndToEnd.*' >/dev/null
fi
cp "$log" "$work/log.csv"

# Import: fields separated by ";" (59), text in '"' (34), UTF-8 (76), from the first line.
# A private profile, so that a desktop session's LibreOffice is neither used nor disturbed.
soffice "-env:UserInstallation=file://$work/profile" --headless --infilter="CSV:59,34,76,1" \
  --convert-to fods --outdir "$work" "$work/log.csv" >"$work/soffice.log" 2>&1 || {
  cat "$work/soffice.log" >&2
  exit 2
}

python3 - "$work/log.fods" <<'PY'
import sys
import datetime
import xml.etree.ElementTree as ET

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
}
T = "{%s}" % NS["table"]
O = "{%s}" % NS["office"]
ORIGIN = datetime.datetime(1899, 12, 30)


def cells(row):
    out = []
    for cell in row.findall("table:table-cell", NS):
        out.extend([cell] * int(cell.get(T + "number-columns-repeated", "1")))
    return out


sheet = ET.parse(sys.argv[1]).getroot().find(".//table:table", NS)
rows = sheet.findall(".//table:table-row", NS)
data = [cells(r) for r in rows[1:] if cells(r) and cells(r)[0].get(O + "value-type")]
if not data:
    sys.exit("no data rows")

first = data[0]
formula = first[2].get(T + "formula")
if formula is None or first[2].get(O + "value") is None:
    sys.exit("row 2 has no evaluated formula in column C")
stamp = datetime.datetime.fromisoformat(first[0].get(O + "date-value"))
ms = float(first[1].get(O + "value"))
expected = stamp + datetime.timedelta(milliseconds=ms)
computed_days = float(first[2].get(O + "value"))
error_ms = abs((ORIGIN + datetime.timedelta(days=computed_days) - expected).total_seconds()) * 1000.0
shown = ORIGIN + datetime.timedelta(milliseconds=round(computed_days * 86400000.0))
print(f"row 2: {formula} = {computed_days!r} days = {shown.isoformat(timespec='milliseconds')}"
      f" (A2 + B2 ms = {expected.isoformat(timespec='milliseconds')}, off by {error_ms:.4f} ms)")
if error_ms >= 0.5:
    sys.exit("the formula does not give the row's time to the millisecond")
others = sum(1 for r in data[1:] if len(r) > 2 and r[2].get(T + "formula") is not None)
if others:
    sys.exit(f"{others} later rows hold a formula")
print(f"{len(data)} data rows, formula only in row 2: spreadsheet check passed")
PY
