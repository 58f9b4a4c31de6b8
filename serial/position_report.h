// SPDX-License-Identifier: MIT
// The terminal's answer to a cursor-position request, ESC [ row ; column R,
// found in what the caller's line delivers so that it can be taken out
// before the bytes become keys.
#pragma once

#include <cstddef>
#include <cstdint>

namespace doorkit {

enum class PositionReportScan : std::uint8_t {
  None,     // no report and no beginning of one
  Whole,    // a whole report at [at, at + length)
  Partial,  // the bytes from at to the end are the beginning of a report
};

struct PositionReportMatch {
  PositionReportScan kind = PositionReportScan::None;
  std::size_t at = 0;
  std::size_t length = 0;
};

// The longest report taken: four digits a number (rows and columns of any
// real terminal), so at most this many bytes are ever held back.
constexpr std::size_t kPositionReportMax = 12;

// The first report in data, or the beginning of one that data ends with.
PositionReportMatch FindPositionReport(const std::uint8_t* data, std::size_t size);

}  // namespace doorkit
