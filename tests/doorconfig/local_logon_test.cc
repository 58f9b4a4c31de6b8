// SPDX-License-Identifier: MIT
#include "doorkit/doorconfig/drop_file.h"
#include "doorkit/platform/test_hooks.h"
#include "fixture.h"

using namespace doorkit;

namespace {

// Runs ReadDropFile for BbsLocal and BbsMaintenance, where the caller comes from the keyboard, the
// command line and the settings. PushTestKeys queues the answers before the read, because the
// local logon asks for the name while ReadDropFile runs. The tests compare the returned caller,
// and some of them the screen as well.
const std::string kTop = "\xDA" + std::string(31, '\xC4') + "\xBF";
// Ten blanks, the 11 letters and blanks of the title and ten more blanks fill the 31 columns
// between the corners.
const std::string kMiddle = "\xB3          Local Logon          \xB3";
const std::string kBottom = "\xC0" + std::string(31, '\xC4') + "\xD9";

}  // namespace

TEST_F(DoorConfigTest, LocalLogonScreen) {
  PrepareDropRead(BbsLocal);
  drop.SysopFirstName = "Ann";
  drop.SysopLastName = "Lee";
  PushTestKeys("bob\r" "smith\r");
  const CallerDetails caller = ReadDropFile(drop);
  const std::vector<std::string> expected = {
      "",   kTop, kMiddle, kBottom, "", "Please enter your name below (or leave blank for Ann Lee):",
      ">bob", "Please enter your last name:", ">smith"};
  EXPECT_EQ(ScreenLines(), expected);
  // The screen keeps the name as typed, while the caller gets it in upper case. The time is 120
  // minutes although MaxTime is 999.
  EXPECT_EQ(CallerFields(caller), "port=0 local=1 baud=0 name=BOB|SMITH sec=255 min=120 gfx=3 ansi=1");
}

TEST_F(DoorConfigTest, LocalLogonAnswers) {
  struct Row {
    const char* keys;
    const char* first;
    const char* last;
    bool askedLast;
  };
  const Row rows[] = {
      {"\r", "ANN", "LEE", false},                     // blank: the sysop
      {"bob smith\r", "BOB", "SMITH", false},
      {"mary ann smith\r", "MARY", "ANNSMITH", false},
      {"   \r\r", "", "", true},                       // blanks only: no first name, asked once
      {"bob\r\r", "BOB", "", true},                    // an empty last name is accepted
      {"bxo\b\bob\rjones\r", "BOB", "JONES", true},   // editing with Backspace
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    // Without this, the last-name prompt of an earlier row would still be found on the screen.
    ResetConsoleForTests();
    PrepareDropRead(BbsLocal);
    drop.SysopFirstName = "Ann";
    drop.SysopLastName = "Lee";
    PushTestKeys(row.keys);
    const CallerDetails caller = ReadDropFile(drop);
    EXPECT_EQ(caller.FirstName, row.first);
    EXPECT_EQ(caller.LastName, row.last);
    bool asked = false;
    for (const std::string& line : ScreenLines()) asked = asked || line == "Please enter your last name:";
    EXPECT_EQ(asked, row.askedLast);
  }
}

TEST_F(DoorConfigTest, LocalLogonNodeFromFirstParameterAndMaxTime) {
  struct Row {
    std::initializer_list<std::string> args;
    int node;
  };
  // The node is kept in a byte, so 259 gives 259 - 256 = 3. With 0, 65535, a switch or no argument
  // the settings' node 9 stays.
  const Row rows[] = {{{"3", "/kesh/"}, 3}, {{"0"}, 9}, {{"/L"}, 9}, {{}, 9}, {{"65535"}, 9}, {{"259"}, 3}};
  for (const Row& row : rows) {
    SetArguments(row.args);
    PrepareDropRead(BbsLocal);
    drop.NodeNumber = 9;
    // A limit below the logon's own 120 minutes wins.
    drop.MaxTime = 60;
    PushTestKeys("\r");
    const CallerDetails caller = ReadDropFile(drop);
    EXPECT_EQ(caller.NodeNumber, row.node);
    EXPECT_EQ(caller.MinutesAllowed, 60);
  }
}

TEST_F(DoorConfigTest, MaintenanceIdentityAsksNothing) {
  PrepareDropRead(BbsMaintenance);
  drop.MaxTime = 100;
  drop.NodeNumber = 2;
  const CallerDetails caller = ReadDropFile(drop);
  EXPECT_EQ(CallerFields(caller), "port=0 local=1 baud=0 name=SYSTEM|MAINTENANCE sec=0 min=100 gfx=3 ansi=1");
  EXPECT_EQ(caller.NodeNumber, 2);
  EXPECT_TRUE(ScreenLines().empty());
}
