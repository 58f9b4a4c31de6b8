// SPDX-License-Identifier: MIT
#include <cmath>

#include "doorkit/doorconfig/drop_file.h"
#include "doorkit/doorconfig/drop_readers.h"
#include "doorkit/platform/test_hooks.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// A value in Microsoft Binary Format single precision (exact for the whole
// numbers used here).
std::string Mbf(double value) {
  // Zero needs its own case: the arithmetic below relies on a fraction of at least 0.5, and a zero
  // exponent byte is what marks the value as zero.
  if (value == 0) return std::string(4, '\0');
  int exponent = 0;
  double fraction = std::frexp(std::fabs(value), &exponent);  // value = f * 2^e, f in [0.5, 1)
  // The leading 1 bit is implied, so only the part behind it is stored, in 23 bits. For 60 =
  // 0.9375 * 2^6 this is (1.875 - 1) * 2^23 = 0x700000, and the exponent byte is 6 + 128 = 0x86,
  // giving the bytes 00 00 70 86.
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(2 * fraction - 1, 23));
  std::string bytes(4, '\0');
  bytes[0] = static_cast<char>(mantissa & 0xFF);
  bytes[1] = static_cast<char>((mantissa >> 8) & 0xFF);
  // The sign takes the place of the implied 1 bit, so the mantissa's top byte has seven bits left.
  bytes[2] = static_cast<char>(((mantissa >> 16) & 0x7F) | (value < 0 ? 0x80 : 0));
  bytes[3] = static_cast<char>(exponent + 128);
  return bytes;
}

// The record keeps its length as long as offset plus size stays within it; bytes running past the
// end would make it longer.
void Put(std::string& record, std::size_t offset, const std::string& bytes) { record.replace(offset, bytes.size(), bytes); }

// A text longer than width is cut to it, so a field built with this can't spill into the next one.
std::string Padded(std::string text, std::size_t width, char pad = ' ') {
  text.resize(width, pad);
  return text;
}

// Old layout: the speed code, the name field, the graphics byte, three times.
std::string OldRecord(const std::string& speed, const std::string& name, char graphics, double t72, double t76,
                      double t80) {
  // Every byte not set below stays a blank. The three times sit side by side, four bytes each, at
  // 72, 76 and 80.
  std::string record(128, ' ');
  Put(record, 10, speed);
  Put(record, 14, name);
  record[57] = graphics;
  Put(record, 72, Mbf(t72));
  Put(record, 76, Mbf(t76));
  Put(record, 80, Mbf(t80));
  return record;
}

}  // namespace

TEST_F(DoorConfigTest, MbfSingleAndRounding) {
  const unsigned char one[4] = {0x00, 0x00, 0x00, 0x81};
  const unsigned char sixty[4] = {0x00, 0x00, 0x70, 0x86};
  const unsigned char minusHalf[4] = {0x00, 0x00, 0x80, 0x80};
  // Byte 3 is the exponent; when it is 0 the value is 0, whatever the other bytes hold.
  const unsigned char zero[4] = {0x12, 0x34, 0x56, 0x00};
  EXPECT_EQ(MbfSingleToDouble(one), 1.0);
  EXPECT_EQ(MbfSingleToDouble(sixty), 60.0);
  EXPECT_EQ(MbfSingleToDouble(minusHalf), -0.5);
  EXPECT_EQ(MbfSingleToDouble(zero), 0.0);
  // Halves go to the even neighbour, so 1.5 and 2.5 both give 2, where rounding halves up would
  // give 3 for the second.
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
}

TEST_F(DoorConfigTest, PcboardOldLayout) {
  struct Row {
    const char* what;
    std::string record;
    const char* expected;
  };
  const std::string john = Padded("JOHN SMITH", 25);
  // The minutes are (t72 + t76 - t80) / 60, rounded half to even and kept within 0 to 255: 36000 +
  // 3600 - 37200 = 2400 seconds give 40, and 1000 + 600 - 5000 is negative and gives 0. Each time
  // loses its fraction first: 0 + 209 seconds are 3.48 minutes and give 3, while 0.75 + 209.9
  // would have given 4.
  const Row rows[] = {
      {"2400, ANSI, 40 minutes", OldRecord("24", john, '1', 36000, 3600, 37200),
       "port=0 local=0 baud=2400 name=JOHN|SMITH sec=0 min=40 gfx=3 ansi=1"},
      {"19200 and plain", OldRecord("19", john, '0', 36000, 3600, 37200),
       "port=0 local=0 baud=19200 name=JOHN|SMITH sec=0 min=40 gfx=1 ansi=0"},
      {"1200", OldRecord("12", john, '1', 0, 600, 0), "port=0 local=0 baud=1200 name=JOHN|SMITH sec=0 min=10 gfx=3 ansi=1"},
      {"L is local at 300", OldRecord("L ", john, '1', 0, 600, 0),
       "port=0 local=1 baud=300 name=JOHN|SMITH sec=0 min=10 gfx=3 ansi=1"},
      {"any other pair is 300", OldRecord("3X", john, '1', 0, 600, 0),
       "port=0 local=0 baud=300 name=JOHN|SMITH sec=0 min=10 gfx=3 ansi=1"},
      {"NUL padding ends the first name", OldRecord("96", Padded("john", 25, '\0'), '1', 0, 600, 0),
       "port=0 local=0 baud=9600 name=JOHN| sec=0 min=10 gfx=3 ansi=1"},
      {"a day of time is at most 255", OldRecord("24", john, '1', 100, 86400, 160),
       "port=0 local=0 baud=2400 name=JOHN|SMITH sec=0 min=255 gfx=3 ansi=1"},
      {"1.5 minutes round to 2", OldRecord("24", john, '1', 0, 90, 0),
       "port=0 local=0 baud=2400 name=JOHN|SMITH sec=0 min=2 gfx=3 ansi=1"},
      {"2.5 minutes round to 2", OldRecord("24", john, '1', 0, 150, 0),
       "port=0 local=0 baud=2400 name=JOHN|SMITH sec=0 min=2 gfx=3 ansi=1"},
      {"fractions of seconds are dropped first", OldRecord("24", john, '1', 0.75, 209.9, 0),
       "port=0 local=0 baud=2400 name=JOHN|SMITH sec=0 min=3 gfx=3 ansi=1"},
      {"more time used than given leaves none", OldRecord("24", john, '1', 1000, 600, 5000),
       "port=0 local=0 baud=2400 name=JOHN|SMITH sec=0 min=0 gfx=3 ansi=1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The text behind the 128 bytes shows that a longer file is accepted and its rest ignored.
    WriteFile("PCBOARD.SYS", row.record + "trailing bytes are ignored");
    PrepareDropRead(BbsPcb12);
    drop.ComPort = 3;  // the port comes from the control file
    CallerDetails caller = ReadDropFile(drop);
    EXPECT_EQ(caller.ComPort, 3);
    // The port was checked just above; clearing it lets the rows say port=0 throughout.
    caller.ComPort = 0;
    EXPECT_EQ(CallerFields(caller), row.expected);
  }
}

namespace {

std::string LaterRecord(char graphics, const std::string& speed, const std::string& local, const std::string& first,
                        const std::string& full, std::int16_t minutes, char port, unsigned char flags) {
  // The security level has no parameter here, and the rows all expect sec=50.
  std::string record(128, ' ');
  record[11] = graphics;
  Put(record, 13, Padded(speed, 5));
  Put(record, 18, Padded(local, 5));
  Put(record, 25, Padded(first, 15));
  Put(record, 84, Padded(full, 25));
  // The minutes are a signed 16-bit value, low byte first: 45 is stored as 2D 00, and -3 as FD FF.
  record[109] = static_cast<char>(minutes & 0xFF);
  record[110] = static_cast<char>((minutes >> 8) & 0xFF);
  record[125] = port;
  record[127] = static_cast<char>(flags);
  return record;
}

}  // namespace

TEST_F(DoorConfigTest, PcboardLaterLayout) {
  struct Row {
    const char* what;
    std::uint8_t type;
    std::string record;
    const char* expected;
  };
  // The first name comes from its own field and the last name from the full name, behind its first
  // blank. "CHER" padded with NULs has no blank, so the whole of it becomes the last name; padded
  // with blanks it leaves a last name of one blank. Flag value 2 gives gfx=5 with ANSI for
  // BbsPcb15, even over the graphics character N, and changes nothing for BbsPcb14.
  const Row rows[] = {
      {"a remote ANSI caller", BbsPcb14, LaterRecord('Y', "2400", "", "john", "JOHN SMITH", 45, '1', 0),
       "port=1 local=0 baud=2400 name=JOHN|SMITH sec=50 min=45 gfx=3 ansi=1"},
      {"Local: speed and port 0", BbsPcb14, LaterRecord('N', "", "Local", "john", "JOHN SMITH", 45, '1', 0),
       "port=0 local=1 baud=0 name=JOHN|SMITH sec=50 min=45 gfx=1 ansi=0"},
      {"a full name without a blank", BbsPcb14,
       LaterRecord('7', "9600", "", "CHER", std::string("CHER") + std::string(21, '\0'), 45, '2', 0),
       "port=2 local=0 baud=9600 name=CHER|CHER sec=50 min=45 gfx=1 ansi=0"},
      {"a blank-padded name without a last part", BbsPcb14, LaterRecord('Y', "9600", "", "CHER", "CHER", 45, '2', 0),
       "port=2 local=0 baud=9600 name=CHER|  sec=50 min=45 gfx=3 ansi=1"},
      {"a blank first name keeps one blank", BbsPcb14, LaterRecord('Y', "9600", "", "", "JOHN SMITH", 45, '2', 0),
       "port=2 local=0 baud=9600 name= |SMITH sec=50 min=45 gfx=3 ansi=1"},
      {"the RIP flag counts only for PCB14's successor", BbsPcb14,
       LaterRecord('N', "2400", "", "john", "JOHN SMITH", 45, '1', 2),
       "port=1 local=0 baud=2400 name=JOHN|SMITH sec=50 min=45 gfx=1 ansi=0"},
      {"PCB15 with the RIP flag", BbsPcb15, LaterRecord('N', "2400", "", "john", "JOHN SMITH", 45, '1', 2),
       "port=1 local=0 baud=2400 name=JOHN|SMITH sec=50 min=45 gfx=5 ansi=1"},
      {"another graphics character is plain", BbsPcb15, LaterRecord('?', "2400", "", "john", "JOHN SMITH", 45, '1', 0),
       "port=1 local=0 baud=2400 name=JOHN|SMITH sec=50 min=45 gfx=1 ansi=0"},
      {"a port that is no digit is local", BbsPcb14, LaterRecord('Y', "2400", "", "john", "JOHN SMITH", -3, 'x', 0),
       "port=0 local=1 baud=2400 name=JOHN|SMITH sec=50 min=-3 gfx=3 ansi=1"},
      {"NUL padding is trimmed", BbsPcb14,
       LaterRecord('Y', "2400", "", std::string("ann") + std::string(12, '\0'), "ANN LEE", 45, '1', 0),
       "port=1 local=0 baud=2400 name=ANN|LEE sec=50 min=45 gfx=3 ansi=1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile("pcboard.sys", row.record);  // the board's own spelling differs
    PrepareDropRead(row.type);
    EXPECT_EQ(CallerFields(ReadDropFile(drop)), row.expected);
  }
}

TEST_F(DoorConfigTest, ShortPcboardSysIsReadPastEnd) {
  for (std::uint8_t type : {BbsPcb12, BbsPcb14}) {
    // Clears the stop of the previous kind, so that the fault checked below belongs to this read.
    ResetProgramStopForTests();
    // 127 bytes are one short of a full record. Both spellings are written because the two kinds
    // look for different names.
    WriteFile("PCBOARD.SYS", std::string(127, ' '));
    WriteFile("PCBoard.Sys", std::string(127, ' '));
    PrepareDropRead(type);
    // A short file ends with code 100 and a fault, whereas a missing one stops with code 0.
    EXPECT_EQ(StopCode([&] { ReadDropFile(drop); }), 100);
    EXPECT_TRUE(Termination().fault);
  }
}
