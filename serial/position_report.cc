// SPDX-License-Identifier: MIT
#include "doorkit/serial/position_report.h"

namespace doorkit {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxDigits = 4;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// How a report starting at data[0] goes: Whole (with its length), Partial
// when data ends inside it, None when the bytes are something else.
PositionReportScan ScanAt(const std::uint8_t* data, std::size_t size, std::size_t& length) {
  std::size_t i = 1;
  if (i == size) return PositionReportScan::Partial;
  if (data[i++] != '[') return PositionReportScan::None;
  for (int number = 0; number < 2; ++number) {
    std::size_t digits = 0;
    while (i < size && IsDigit(data[i]) && digits < kMaxDigits) {
      ++i;
      ++digits;
    }
    if (i == size) return PositionReportScan::Partial;
    if (digits == 0) return PositionReportScan::None;
    const std::uint8_t end = number == 0 ? ';' : 'R';
    if (data[i++] != end) return PositionReportScan::None;
  }
  length = i;
  return PositionReportScan::Whole;
}

}  // namespace

PositionReportMatch FindPositionReport(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size; ++at) {
    if (data[at] != kEsc) continue;
    std::size_t length = 0;
    const PositionReportScan kind = ScanAt(data + at, size - at, length);
    if (kind != PositionReportScan::None) return {kind, at, length};
  }
  return {};
}

}  // namespace doorkit
