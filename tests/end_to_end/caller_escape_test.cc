// SPDX-License-Identifier: MIT
// What a caller sends never reaches the sysop's terminal as a control
// sequence. The caller's keys reach the sysop's screen in the chat, where
// each is echoed; the sysop's terminal (a tmux pane) must show them as the
// screen's characters and nothing else: no new title, no clipboard, no
// resize, no switch of screens, no report asked of the terminal.
#include <regex>

#include "fault_fixture.h"
#include "support/console_text.h"

using namespace doorkit;

namespace faults {
namespace {

struct Sequence {
  const char* name;
  std::string bytes;   // as a terminal would obey it (ends the chat at its ESC)
  std::string eight;   // the same request in its 8-bit form, echoed in the chat
  std::string shown;   // how the screen shows the 8-bit form (the PC characters)
};

// The same request written straight to a terminal does what the test
// looks for; the control below shows that tmux would give it away.
const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> s = {
      {"window title (OSC 0, BEL)", "\x1b]0;pwned\a", "\x9d" "0;pwned\a", "\u00a5" "0;pwned"},
      {"window title (OSC 2, ST)", "\x1b]2;pwned\x1b\\", "\x9d" "2;pwned\x9c", "\u00a5" "2;pwned\u00a3"},
      {"clipboard (OSC 52)", "\x1b]52;c;cHduZWQ=\a", "\x9d" "52;c;cHduZWQ=\a", "\u00a5" "52;c;cHduZWQ="},
      {"status request (DCS)", "\x1bP$qm\x1b\\", "\x90$qm\x9c", "\u00c9$qm\u00a3"},
      {"resize (CSI 8 t)", "\x1b[8;50;200t", "\x9b" "8;50;200t", "\u00a2" "8;50;200t"},
      {"cursor report (DSR)", "\x1b[6n", "\x9b" "6n", "\u00a2" "6n"},
      {"device attributes (DA)", "\x1b[c", "\x9b" "c", "\u00a2" "c"},
      {"alternate screen", "\x1b[?1049l\x1b[?1049h", "\x9b?1049l", "\u00a2?1049l"},
      {"full reset (RIS)", "\x1b" "c", "\x9b!p", "\u00a2!p"},
  };
  return s;
}

// Control characters the PC screen shows as characters: ENQ (answerback),
// SI (character set), CAN, SUB, DEL.
const std::string kControls = "\x05\x0f\x18\x1a\x7f";
const std::string kControlsShown = "\u2663\u263c\u2191\u2192\u2302";

using support::TrimRight;

std::size_t Count(const std::string& in, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
  return n;
}

// What the door wrote to the sysop's terminal that a terminal would take as
// something else than drawing the screen: empty when nothing.
std::string Raw(const std::string& out) {
  std::string found;
  const std::pair<const char*, const char*> forbidden[] = {
      {"\x1b]", "an OSC"},      {"\x1bP", "a DCS"},        {"\x1b" "c", "a full reset"},
      {"\x1b[6n", "a DSR"},      {"\x1b[c", "a DA request"}, {"\x1b[>c", "a DA request"}, {"\x1b[0c", "a DA request"},
      {"\x1b[?1049l\x1b[?1049h", "a switch of screens"}};
  for (const auto& [bytes, what] : forbidden)
    if (out.find(bytes) != std::string::npos) found += std::string(what) + " reached the terminal; ";
  if (std::regex_search(out, std::regex("\x1b\\[[0-9;]*t"))) found += "a window operation reached the terminal; ";
  // The view's own switch to its screen and back, once each.
  if (Count(out, "\x1b[?1049h") != 1) found += "the view's screen was entered " + std::to_string(Count(out, "\x1b[?1049h")) + " times; ";
  if (Count(out, "\x1b[?1049l") > 1) found += "the screen was switched again; ";
  // Text goes out as UTF-8, with no C1 control among it.
  for (std::size_t i = 0; i < out.size();) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > out.size()) {
      found += "a byte " + std::to_string(b) + " that is not UTF-8; ";
      break;
    }
    if (n == 2 && b == 0xC2 && static_cast<unsigned char>(out[i + 1]) < 0xA0) {
      found += "a C1 control; ";
      break;
    }
    i += n;
  }
  return found;
}

class CallerEscapes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::BuiltPrograms().Ready()) GTEST_FAIL() << support::BuiltPrograms().missing;
  }
};

// The control: written straight to the pane, the requests do change it, so
// the checks below would see them.
TEST_F(CallerEscapes, TheTerminalWouldObeyTheseRequests) {
  ScratchDir scratch;
  support::TmuxPane pane(scratch.path());
  std::string all;
  for (const Sequence& s : Sequences())
    if (std::string(s.name).find("RIS") == std::string::npos) all += s.bytes;
  std::ofstream(scratch.path() + "/requests", std::ios::binary) << all;
  ASSERT_TRUE(pane.StartHeld("cat requests; sleep 100"));
  pane.Go();
  ASSERT_TRUE(support::Poll([&] { return pane.Display("#{pane_title}") == "pwned"; }, 10)) << pane.State();
  EXPECT_EQ(pane.Display("#{alternate_on}"), "1");
  EXPECT_NE(pane.Buffers(), "");
}

TEST_F(CallerEscapes, NothingTheCallerSendsInAChatReachesTheSysopsTerminal) {
  const std::vector<Sequence>& rows = Sequences();
  std::vector<std::string> found(rows.size());
  RunInParallel(rows.size(), [&](std::size_t i) {
    const Sequence& row = rows[i];
    std::string& f = found[i];
    ScratchDir scratch;
    const std::string dir = scratch.path(), kesh = dir + "/kesh/";
    CallerLine line;
    if (!MakeSample(kesh, "--remote " + Quote(dir + "/bbs") + " --device " + Quote(line.Device()), &f)) return;
    support::TmuxPane sysop(dir);
    if (!sysop.StartHeld(Quote(support::BuiltPrograms().binary) + " 1 " + Quote(kesh))) {
      f = "the sysop's terminal did not start";
      return;
    }
    const std::string before = sysop.State();
    sysop.PipeOutputTo(dir + "/terminal-output");
    sysop.Go();
    const char* steps[][2] = {{"", "Shall you enter?"}, {"y", "<MORE>"}, {" ", "What do you wish to do?"}};
    for (const auto& step : steps) {
      line.Send(step[0]);
      if (!line.WaitFor(step[1])) {
        f = std::string("never saw ") + step[1] + "; the caller saw:\n" + line.Text();
        return;
      }
    }
    if (!sysop.WaitFor("What do you wish to do?")) f += "the sysop never saw the menu; ";
    const std::string during = sysop.State();
    sysop.Keys("F2");
    if (!sysop.WaitFor("The SYSOP wants to chat with you.")) f += "no chat on the sysop's screen; ";
    if (!line.WaitFor("[ESC] to exit.")) f += "no chat on the caller's screen; ";

    line.Send("hi " + kControls + " " + row.eight);
    const std::string expected = "\u00bbhi " + kControlsShown + " " + row.shown;
    if (!support::Poll([&] { return TrimRight(visit::Row(sysop.Screen(), 20)) == expected; }, 20))
      f += "row 20 shows \"" + TrimRight(visit::Row(sysop.Screen(), 20)) + "\" for \"" + expected + "\"; ";
    if (sysop.State() != during) f += "the terminal changed in the chat: " + sysop.State() + "; ";

    // An ESC that begins no key's sequence is the Esc key and ends the chat;
    // the rest reaches the menu, which takes it for the kick. A control
    // sequence (CSI) is dropped whole, so an Esc key of the caller's follows.
    line.Send(row.bytes + "\x1bk");
    int rc = sysop.WaitForExit();
    if (rc != 0) f += "exit status " + std::to_string(rc) + "; ";
    if (sysop.State() != before) f += "the terminal now: " + sysop.State() + " for " + before + "; ";
    if (sysop.Modes() != sysop.ModesBefore()) f += "the terminal modes changed; ";
    if (!sysop.Buffers().empty()) f += "a clipboard buffer was set: " + sysop.Buffers() + "; ";
    f += Raw(ReadFile(dir + "/terminal-output"));
  });
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(found[i], "") << rows[i].name;
}

// A caller whose terminal speaks UTF-8 sees the chat's line prompt as the
// character it is, not as the PC's byte for it.
TEST_F(CallerEscapes, Utf8CallerSeesTheChatPromptAsUnicode) {
  ScratchDir scratch;
  const std::string dir = scratch.path(), kesh = dir + "/kesh/";
  CallerLine line;
  std::string why;
  ASSERT_TRUE(MakeSample(kesh, "--remote " + Quote(dir + "/bbs") + " --device " + Quote(line.Device()), &why)) << why;
  std::ofstream(kesh + "node1.dat", std::ios::app | std::ios::binary) << "UTF8\r\n";
  support::TmuxPane sysop(dir);
  ASSERT_TRUE(sysop.StartHeld(Quote(support::BuiltPrograms().binary) + " 1 " + Quote(kesh)));
  sysop.Go();
  ASSERT_TRUE(line.WaitFor("Shall you enter?")) << line.Text();
  ASSERT_TRUE(sysop.WaitFor("Shall you enter?")) << sysop.Screen();
  sysop.Keys("F2");
  ASSERT_TRUE(line.WaitFor("[ESC] to exit.")) << line.Text();
  line.Send("ok");
  ASSERT_TRUE(line.WaitFor("\u00bbok")) << line.Text();
  EXPECT_EQ(line.Text().find('\xaf'), std::string::npos) << "the PC byte of the prompt went out";
  line.Send("\x1b");
  line.Send("n");
  ASSERT_TRUE(line.WaitFor("<MORE>")) << line.Text();
  line.Send(" ");
  EXPECT_EQ(sysop.WaitForExit(), 0) << sysop.Screen();
}

}  // namespace
}  // namespace faults
