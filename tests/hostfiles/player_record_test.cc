// SPDX-License-Identifier: MIT
// KESH's player.dat: the five fields at their packed offsets, every other
// byte carried through, and the faults of a missing file or record.
#include "hostfiles/player_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/test_hooks.h"
#include "support/scratch_dir.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

// A record whose every byte differs from its neighbours, so any stray write shows.
PlayerRecord Patterned(std::uint8_t seed) {
  PlayerRecord r;
  // The sum is cut to a byte, so seed 10 at i = 40 gives 290 - 256 = 34. As 7 is odd, values
  // repeat only after 256 steps, and within the 236 bytes of a record no two are equal.
  for (std::size_t i = 0; i < kPlayerRecordSize; ++i) r.bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return r;
}

// Each test works in a scratch directory of its own, with program stops turned into exceptions so
// that a fault can be examined instead of ending the test run.
class PlayerRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStopThrowsForTests(true);
    ResetProgramStopForTests();
  }
  void TearDown() override { SetStopThrowsForTests(false); }
  std::string Path() const { return dir_ + "player.dat"; }
  // Records are written back to back with no header, so record n starts at n * 236. An existing
  // file is truncated, and the stream closes on return, before any test reads the file.
  void WriteRecords(std::initializer_list<PlayerRecord> records, const std::string& name = "player.dat") const {
    std::ofstream out(dir_ + name, std::ios::binary);
    for (const PlayerRecord& r : records)
      out.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
  }
  std::string FileBytes() const { return support::ReadFile(Path()); }
  // Runs the operation and returns the fault code it stopped with.
  template <typename F>
  int FaultOf(F f) {
    // A test calls this several times; clearing the last stop first makes the termination state
    // read below belong to this call.
    ResetProgramStopForTests();
    try {
      f();
    } catch (const ProgramStopped& stop) {
      EXPECT_TRUE(Termination().fault);
      EXPECT_EQ(stop.exitCode, Termination().exitCode);
      return Termination().exitCode;
    }
    // This failure does not end the test. The 0 returned matches neither expected code, 2 nor 100,
    // so the caller's comparison fails too.
    ADD_FAILURE() << "no stop";
    return 0;
  }
  support::ScratchDir scratch_{"zz_player"};
  // Initialised from scratch_, which must therefore stay declared above it.
  std::string dir_ = scratch_.slash();
};

TEST(PlayerRecordFields, LittleEndianAtPackedOffsets) {
  PlayerRecord r;
  // -2 is 0xFFFE, stored low byte first: 0xFE at 80, 0xFF at 81.
  SetWeaponNumber(r, -2);
  SetGold(r, -123456789);
  SetStrength(r, 0x1234);
  SetWeaponName(r, "Doberman");
  r.bytes[162] = 5;
  EXPECT_EQ(r.bytes[80], 0xFE);
  EXPECT_EQ(r.bytes[81], 0xFF);
  // -123456789 = 0xF8A432EB
  EXPECT_EQ(r.bytes[109], 0xEB);
  EXPECT_EQ(r.bytes[110], 0x32);
  EXPECT_EQ(r.bytes[111], 0xA4);
  EXPECT_EQ(r.bytes[112], 0xF8);
  EXPECT_EQ(r.bytes[119], 0x34);
  EXPECT_EQ(r.bytes[120], 0x12);
  // The name is a length byte at 82 followed by its characters from 83, with no terminator.
  EXPECT_EQ(r.bytes[82], 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.bytes[83]), 8), "Doberman");
  EXPECT_EQ(WeaponNumber(r), -2);
  EXPECT_EQ(Gold(r), -123456789);
  EXPECT_EQ(Strength(r), 0x1234);
  EXPECT_EQ(WeaponName(r), "Doberman");
  EXPECT_EQ(Sex(r), 5);
}

TEST(PlayerRecordFields, WeaponNameCutsAtTwentyAndKeepsTheBytesBehind) {
  PlayerRecord r = Patterned(1);
  PlayerRecord before = r;
  // 22 characters for a field that holds 20, so the last two, "ig", are dropped.
  SetWeaponName(r, "Hyperactive Guinea Pig");
  EXPECT_EQ(r.bytes[82], 20);
  EXPECT_EQ(WeaponName(r), "Hyperactive Guinea P");
  EXPECT_EQ(r.bytes[103], before.bytes[103]);  // the field ends at 102

  SetWeaponName(r, "Foul Language");
  EXPECT_EQ(r.bytes[82], 13);
  EXPECT_EQ(WeaponName(r), "Foul Language");
  // Behind the new length the old characters stay: "uinea P" of the longer name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.bytes[96]), 7), "uinea P");
}

TEST(PlayerRecordFields, DamagedLengthByteReadsNoFurtherThanTheField) {
  PlayerRecord r = Patterned(3);
  // The length claims 200 characters; the reader must cap it at the 20 that bytes 83 to 102 can
  // hold.
  r.bytes[82] = 200;
  EXPECT_EQ(WeaponName(r).size(), 20u);
}

TEST_F(PlayerRecordTest, RoundTripOfAnUnchangedRecordIsByteIdentical) {
  WriteRecords({Patterned(10), Patterned(20), Patterned(30)});
  std::string original = FileBytes();
  PlayerRecord r;
  // The middle record is used, so damage to a neighbour on either side would show.
  ReadPlayerRecord(Path(), 1, r);
  WritePlayerRecord(Path(), 1, r);
  EXPECT_EQ(FileBytes(), original);
}

// A purchase and a sale change only the bytes of the five fields, and only in
// the record that was read; record 0 is the first 236 bytes of the file.
TEST_F(PlayerRecordTest, PurchaseAndSaleChangeOnlyTheirFields) {
  for (std::int16_t index : {std::int16_t{0}, std::int16_t{1}}) {
    SCOPED_TRACE(index);
    // Written afresh for each index, so the second round does not start from the first round's
    // changes.
    WriteRecords({Patterned(10), Patterned(20), Patterned(30)});
    std::string original = FileBytes();

    PlayerRecord r;
    ReadPlayerRecord(Path(), index, r);
    EXPECT_EQ(r.bytes, Patterned(static_cast<std::uint8_t>(10 + 10 * index)).bytes);
    SetWeaponName(r, "Hyperactive Guinea Pig");
    SetWeaponNumber(r, 2);
    SetGold(r, Gold(r) - 1000);
    SetStrength(r, static_cast<std::int16_t>(Strength(r) + 10));
    WritePlayerRecord(Path(), index, r);
    std::string bought = FileBytes();
    std::size_t base = kPlayerRecordSize * static_cast<std::size_t>(index);
    EXPECT_EQ(static_cast<std::uint8_t>(bought[base + 82]), 20);
    EXPECT_EQ(bought.substr(base + 83, 20), "Hyperactive Guinea P");

    // Read back from the file, so the sale builds on what the purchase really stored.
    ReadPlayerRecord(Path(), index, r);
    std::string beforeSale = FileBytes();
    SetWeaponName(r, "Foul Language");
    SetWeaponNumber(r, 0);
    WritePlayerRecord(Path(), index, r);
    std::string sold = FileBytes();
    EXPECT_EQ(static_cast<std::uint8_t>(sold[base + 82]), 13);
    EXPECT_EQ(sold.substr(base + 83, 13), "Foul Language");
    EXPECT_EQ(sold.substr(base + 96, 7), beforeSale.substr(base + 96, 7));  // bytes 96-102 kept

    ASSERT_EQ(sold.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      // For bytes before the record this unsigned subtraction wraps to a huge value; inRecord
      // keeps it from being used.
      std::size_t at = i - base;
      bool inRecord = i >= base && i < base + kPlayerRecordSize;
      // Weapon number and name lie at 80 to 102, gold at 109 to 112, strength at 119 and 120. The
      // sex byte at 162 is not listed, so it must stay as it was.
      bool field = inRecord && ((at >= 80 && at <= 102) || (at >= 109 && at <= 112) || (at >= 119 && at <= 120));
      if (!field) {
        EXPECT_EQ(sold[i], original[i]) << "byte " << i;
      }
    }
  }
}

TEST_F(PlayerRecordTest, NameDifferingInCaseIsTheSameFile) {
  WriteRecords({Patterned(40)}, "PLAYER.DAT");
  PlayerRecord r;
  ReadPlayerRecord(Path(), 0, r);
  EXPECT_EQ(r.bytes, Patterned(40).bytes);
  // The read must find the upper-case file without creating a second one under the requested
  // spelling.
  EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(PlayerRecordTest, MissingFileOrRecordIsAFault) {
  PlayerRecord r;
  EXPECT_EQ(FaultOf([&] { ReadPlayerRecord(Path(), 0, r); }), 2);
  EXPECT_EQ(FaultOf([&] { WritePlayerRecord(Path(), 0, r); }), 2);
  EXPECT_FALSE(fs::exists(Path()));

  WriteRecords({Patterned(10), Patterned(20)});
  std::string original = FileBytes();
  // With two records, 2 is the first index past the end, 300 is far past it and -1 lies before the
  // start.
  for (std::int16_t index : {std::int16_t{2}, std::int16_t{300}, std::int16_t{-1}}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(FaultOf([&] { ReadPlayerRecord(Path(), index, r); }), 100);
    // A write past the end does not grow the file.
    EXPECT_EQ(FaultOf([&] { WritePlayerRecord(Path(), index, Patterned(99)); }), 100);
    EXPECT_EQ(FileBytes(), original);
  }
}

}  // namespace
