// SPDX-License-Identifier: MIT
// Door output: text to the caller over the line (unless the session is
// local) and the same text on the sysop's screen, the line count behind the
// "<More>" pause, clearing, and the door text device.
#include "doorkit/door/output.h"

#include "doorkit/door/caller_line.h"
#include "doorkit/door/colour.h"
#include "doorkit/door/input.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/session.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/serial/transport.h"

namespace doorkit {

namespace {

// Clear, then home: many terminals leave the cursor where it was on a clear.
constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
constexpr std::string_view kClearToEol = "\x1b[K";
constexpr std::string_view kMorePrompt = "<More>";
constexpr std::string_view kScreenOffNotice = "Local screen mode turned off.";

// Every text of the door is a counted string: longer texts are cut.
std::string_view Counted(std::string_view text) { return text.substr(0, String255::kMax); }

void ShowScreenOffNotice() {
  int titleColumn = (TextScreen::kColumns - static_cast<int>(Door.DoorTitle.size())) / 2;
  ConsoleGotoXY(titleColumn, 10);
  ConsoleWrite(Door.DoorTitle.view());
  ConsoleGotoXY(26, 12);
  ConsoleWrite(kScreenOffNotice);
  ConsoleGotoXY(1, 1);
}

// Hands each buffered character alone to DoorWrite, in order.
void WriteOutTextBuffer() {
  DoorTextDevice& device = Door.DoorTextFile;
  std::uint8_t used = device.used;
  device.used = 0;
  for (std::uint8_t i = 0; i < used; ++i) DoorWrite(std::string_view(&device.buffer[i], 1));
}

// A full buffer is written out before the next character goes in.
void BufferTextChar(char c) {
  DoorTextDevice& device = Door.DoorTextFile;
  device.buffer[device.used++] = c;
  if (device.used == device.buffer.size()) WriteOutTextBuffer();
}

}  // namespace

void DoorWrite(std::string_view text) {
  text = Counted(text);
  if (!Door.LocalMode) SendRemote(text);
  ShowLocal(text);
}

void DoorWriteLine(std::string_view text) {
  text = Counted(text);
  // The line end shares the text's 255 characters: a text of 254 gets only
  // the CR, one of 255 neither.
  String255 line = text;
  line.Append("\r\n");
  if (!Door.LocalMode) SendRemote(line.view());
  if (Door.LocalScreenOff) {
    SkipLocalText(text);
    ConsoleWriteLine();
    return;
  }
  if (Door.LocalAnsi) {
    LocalWriteAnsi(line.view());
  } else {
    ConsoleWriteLine(text);
  }
  Door.LineCounter = static_cast<std::int16_t>(Door.LineCounter + 1);
  if (Door.LineCounter == Door.ScreenRows - 1) {
    Door.LineCounter = 1;
    if (Door.MorePrompt) DoorMorePrompt();
  }
}

void DoorMorePrompt() {
  DoorWrite(kMorePrompt);
  (void)DoorReadKey();
  DoorWrite("\b\b\b\b\b\b");
  // Locally the prompt is erased; the caller's letters stay until overwritten.
  ConsoleWrite("      \b\b\b\b\b\b");
}

void DoorClearScreen() {
  if (!Door.LocalMode) SendRemote(kClearScreen);
  if (Door.LocalScreenOff) {
    SetLocalFore(Door.StatusFore);
    SetLocalBack(Door.StatusBack);
  }
  ConsoleClearWindow();
  if (Door.LocalScreenOff) ShowScreenOffNotice();
  Door.LineCounter = 1;
}

void DoorClearToEol() {
  if (!Door.LocalMode) SendRemote(kClearToEol);
  ConsoleClearEol();
}

void DoorTextOpen() {
  Door.DoorTextFile.used = 0;
  Door.DoorTextFile.open = true;
}

void DoorTextWrite(std::string_view text) {
  if (!Door.DoorTextFile.open) RaiseFault(FaultFileNotOpen, "writing the door's text output before it was opened");
  for (char c : text) BufferTextChar(c);
  WriteOutTextBuffer();
}

void DoorTextWriteLine(std::string_view text) {
  if (!Door.DoorTextFile.open) RaiseFault(FaultFileNotOpen, "writing the door's text output before it was opened");
  for (char c : text) BufferTextChar(c);
  BufferTextChar('\r');
  BufferTextChar('\n');
  WriteOutTextBuffer();
}

void DoorTextFlush() {
  if (!Door.DoorTextFile.open) RaiseFault(FaultFileNotOpen, "writing the door's text output before it was opened");
  WriteOutTextBuffer();
}

void DoorTextClose() {
  if (!Door.DoorTextFile.open) return;
  WriteOutTextBuffer();
  Door.DoorTextFile.open = false;
}

}  // namespace doorkit
