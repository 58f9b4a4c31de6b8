// SPDX-License-Identifier: MIT
// The door's start-up, its exit handler, and the opening and closing of the
// caller's line.
#include "doorkit/door/start.h"

#include <string>
#include <vector>

#include "doorkit/door/colour.h"
#include "doorkit/door/environment.h"
#include "doorkit/door/input.h"
#include "doorkit/door/local_ansi.h"
#include "doorkit/door/output.h"
#include "doorkit/door/session.h"
#include "doorkit/door/status_line.h"
#include "doorkit/doorconfig/config_error.h"
#include "doorkit/doorconfig/control_file.h"
#include "doorkit/doorconfig/door_settings.h"
#include "doorkit/doorconfig/drop_file.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/controlling_terminal.h"
#include "doorkit/platform/counted_string.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/inherited_fds.h"
#include "doorkit/platform/keyboard.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/screen.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/terminal_view.h"
#include "doorkit/platform/text.h"
#include "doorkit/serial/transport.h"

namespace doorkit {

namespace {

// The control file's path as DoorStart was given it.
// A path keeps its full length.
std::string gControlFilePath;

constexpr int kPortFailureWaitMs = 3000;

enum class LineDriver { Internal, Fossil, Digi, Socket, Handle };

// The local screen cleared whole, then the window above the status line.
void ClearLocalScreen() {
  ConsoleWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
  ConsoleClearWindow();
  ConsoleWindow(1, 1, TextScreen::kColumns, Door.ScreenRows - 1);
}

// The settings in the session record: the one place they are applied.
void ApplySettings(const DoorSettings& s) {
  Door.SysopFirstName = s.SysopFirstName;
  Door.SysopLastName = s.SysopLastName;
  Door.BbsName = s.BbsName;
  Door.PauseCode = s.PauseCode;
  Door.NodeNumber = s.NodeNumber;
  Door.BbsType = s.BbsType;
  Door.DropFilePath = s.DropFilePath;
  Door.ComPort = s.ComPort;
  Door.LockedBaud = s.LockedBaud;
  Door.UseFossil = s.UseFossil;
  Door.UseDigi = s.UseDigi;
  Door.ExternalFossil = s.ExternalFossil;
  Door.OneMeansAnsi = s.OneMeansAnsi;
  Door.RipSwitch = s.RipSwitch;
  Door.MaxTime = s.MaxTime;
  Door.InactivitySeconds = s.InactivitySeconds;
  Door.StatusLine = s.StatusLine;
  Door.StatusFore = s.StatusFore;
  Door.StatusBack = s.StatusBack;
  Door.LocalColour = s.LocalColour;
  Door.LocalScreenOff = s.LocalScreenOff;
  Door.NetworkSlice = s.NetworkSlice;
  Door.CmdLineDropMode = s.CmdLineDropMode;
  Door.ControlFileSuffix = s.ControlFileSuffix;
}

// The caller's details in the session record, likewise.
void ApplyCallerDetails(const CallerDetails& c) {
  Door.FirstName = c.FirstName;
  Door.LastName = c.LastName;
  Door.LocalMode = c.LocalMode;
  Door.ComPort = c.ComPort;
  Door.CallerBaud = c.CallerBaud;
  Door.LockedBaud = c.LockedBaud;
  Door.SecurityLevel = c.SecurityLevel;
  Door.MinutesAllowed = c.MinutesAllowed;
  Door.GraphicsMode = c.GraphicsMode;
  Door.CallerAnsi = c.CallerAnsi;
  Door.OneMeansAnsi = c.OneMeansAnsi;
  Door.CommType = c.CommType;
  Door.CommHandle = c.CommHandle;
  Door.NodeNumber = c.NodeNumber;
  Door.BbsName = c.BbsName;
  Door.SysopFirstName = c.SysopFirstName;
  Door.SysopLastName = c.SysopLastName;
}

// What the control file set for the line, handed to the transport before a
// driver is chosen: the PORTn addresses, the devices of COM1-COM64, XFOSSIL,
// UTF-8.
void HandSettingsToTransport(const DoorSettings& s) {
  std::uint16_t base[4];
  std::uint8_t irq[4];
  SerialGetPortTable(base, irq);
  for (std::size_t i = 0; i < s.PortAddresses.size(); ++i) {
    if (!s.PortAddresses[i]) continue;
    base[i] = s.PortAddresses[i]->base;
    irq[i] = s.PortAddresses[i]->irq;
  }
  SerialSetPortTable(base, irq);
  for (int port = 1; port <= static_cast<int>(kPortDevices); ++port)
    SerialSetPortDevice(port, s.PortDevice[static_cast<std::size_t>(port - 1)]);
  SerialSetExternalFossil(s.ExternalFossil != 0);
  SerialSetUtf8(s.CallerUtf8 != 0);
}

// Selects the driver the settings name; the FOSSIL and DigiBoard drivers give
// their identification text.
LineDriver SelectDriver(String255& driverText) {
  if (Door.UseFossil) {
    driverText = SerialUseFossil();
    return LineDriver::Fossil;
  }
  if (Door.UseDigi) {
    driverText = SerialUseDigi();
    return LineDriver::Digi;
  }
  // A DOOR32.SYS hands over the line already open.
  if (Door.CommType == CommTypeTelnet && Door.CommHandle >= 0) {
    SetCallerLineDescriptor(Door.CommHandle);
    SerialUseSocket(Door.CommHandle);
    return LineDriver::Socket;
  }
  if (Door.CommType == CommTypeSerial && Door.CommHandle >= 0) {
    SetCallerLineDescriptor(Door.CommHandle);
    SerialUseHandle(Door.CommHandle);
    return LineDriver::Handle;
  }
  SerialUseInternal();
  return LineDriver::Internal;
}

// The lines that say why the line did not open.
// What a descriptor the board should have handed over is: one the program
// was not started with is not open, whatever the program has opened since
// under its number.
std::string HandedOverKind(int fd) { return WasInherited(fd) ? DescriptorKind(fd) : "not open"; }

// Whether the descriptors the driver takes the line from were handed over at
// all; the transport is never given one of the program's own.
bool LineHandedOver(LineDriver driver) {
  switch (driver) {
    // A caller can be on standard input (not /dev/null, not a file).
    case LineDriver::Fossil: return WasInherited(0) && WasInherited(1) && CanCarryCaller(0);
    case LineDriver::Socket:
    case LineDriver::Handle: return WasInherited(Door.CommHandle);
    case LineDriver::Internal:
    case LineDriver::Digi: break;
  }
  return true;
}

std::vector<std::string> PortFailureCause(LineDriver driver) {
  const std::string handle = "descriptor " + std::to_string(Door.CommHandle);
  switch (driver) {
    case LineDriver::Fossil:
      return {"The caller's line is standard input and output: standard input is " + HandedOverKind(0) +
              ", standard output is " + HandedOverKind(1) + "."};
    case LineDriver::Socket: {
      const std::string kind = HandedOverKind(Door.CommHandle);
      return {"DOOR32.SYS hands over the caller's telnet socket as " + handle + ", which is " +
                  (kind == "a socket"   ? std::string("not a stream socket")
                   : kind == "not open" ? kind
                                        : kind + ", not a socket") +
                  ".",
              kStdioLineHint[0], kStdioLineHint[1]};
    }
    case LineDriver::Handle:
      return {"DOOR32.SYS hands over the caller's serial line as " + handle + ", which is " +
                  HandedOverKind(Door.CommHandle) + ".",
              kStdioLineHint[0], kStdioLineHint[1]};
    case LineDriver::Internal:
    case LineDriver::Digi:
      break;
  }
  if (Door.ComPort < 1 || Door.ComPort > kSerialPorts)
    return {"The port is COM" + std::to_string(Door.ComPort) + ": the drop file names none of COM1 to COM" +
            std::to_string(kSerialPorts) + " (COMPORT or /C sets one)."};
  const std::string device = SerialPortDevice(Door.ComPort);
  return {"COM" + std::to_string(Door.ComPort) + " is " + device + ", which " + WhyNotSerialDevice(device) + "."};
}

// The sysop's view is drawn on the controlling terminal, which a board may
// have made the caller's line (a pseudo-terminal on standard input and
// output, or the modem line the board itself runs on). Until the door knows
// where the caller is, the screen stays in memory and nothing is drawn: the
// messages of a start-up that stops before (the control file) go to stderr
// as plain text, where that is not the caller's line.
bool StdioIsControllingTerminal() { return IsControllingTerminal(0) || IsControllingTerminal(1); }

// With FOSSIL the caller is on standard input and output: from then on
// stderr is not written when it is one of them.
void NoteStdioIsTheLine() {
  SetCallerLineDescriptor(0);
  SetCallerLineDescriptor(1);
}

// Whether the COM port's device is the controlling terminal itself: a line
// the sysop has named on purpose (DEVICEn naming a bridge's pseudo-terminal).
bool PortIsControllingTerminal(int port) { return IsControllingTerminalDevice(SerialPortDevice(port)); }

// The view is allowed on a terminal that is the sysop's. No terminal at all,
// or one the door was not handed, is a board's normal case: no view, and
// nothing said about it on every visit.
void AllowView(TerminalOwner owner) {
  if (owner == TerminalOwner::NotHanded) {
    DisableTerminalView();
    return;
  }
  AllowTerminalView(owner != TerminalOwner::None && !StderrIsCallersLine());
}

// A local session on a board's terminal: the one at that terminal is a
// caller, so the screen is drawn for them, but the sysop's keys (the time
// keys, chat, F10, Ctrl-C) do nothing there.
void AllowViewWithoutSysopKeys() {
  AllowTerminalView(false);
  SetSysopKeyHook(nullptr);
  SetCtrlBreak(false);
}

// After the control file: a local logon is the sysop's own at the sysop's
// terminal; so is the terminal when the line is a serial device other than
// it and no DOOR32.SYS may hand over a descriptor. Nothing is decided yet on
// a board's terminal but a local logon, which is drawn there for whoever
// sits at it.
void DecideViewBeforeDropFile(TerminalOwner owner) {
  const bool local = Door.BbsType == BbsLocal || Door.BbsType == BbsMaintenance;
  if (owner == TerminalOwner::Board) {
    if (local) AllowViewWithoutSysopKeys();
    return;
  }
  bool deviceLine = !Door.UseFossil && Door.BbsType != BbsDoor32;
  for (int port = 1; deviceLine && port <= kSerialPorts; ++port)
    if (PortIsControllingTerminal(port)) deviceLine = false;
  if (local || deviceLine) AllowView(owner);
}

// With the line chosen (or the session local): never on the caller's line,
// never on a board's terminal.
void DecideViewOnLine(TerminalOwner owner, bool remote, LineDriver driver) {
  bool callersTerminal = owner == TerminalOwner::Board;
  if (remote) {
    switch (driver) {
      case LineDriver::Fossil: callersTerminal = callersTerminal || StdioIsControllingTerminal(); break;
      case LineDriver::Socket:
      case LineDriver::Handle: callersTerminal = callersTerminal || IsControllingTerminal(Door.CommHandle); break;
      case LineDriver::Internal:
      case LineDriver::Digi: callersTerminal = callersTerminal || PortIsControllingTerminal(Door.ComPort); break;
    }
  } else if (callersTerminal) {
    AllowViewWithoutSysopKeys();  // a local session: drawn, without the sysop's keys
    return;
  }
  if (callersTerminal) {
    DisableTerminalView();
  } else {
    AllowView(owner);
  }
}

[[noreturn]] void PortFailed(LineDriver driver) {
  ConsoleWriteLine();
  std::vector<std::string> lines;
  if (driver == LineDriver::Fossil) {
    lines = {"Fossil was not initialized properly! You should change to INTERNAL", "communications routines."};
  } else if (driver == LineDriver::Digi) {
    lines = {"DigiDriver was not initialized properly!"};
  }
  for (const std::string& line : PortFailureCause(driver)) lines.push_back(line);
  ReportToSysop(lines);
  Delay(kPortFailureWaitMs);
  StopProgram(0);
}

// DOOR32.SYS comm type 0 ("local"):
// - on a terminal a board made for the door and for it alone (the door
//   leads its session, as forkpty makes it), the caller is on the door's
//   standard input and output, which the board relays, as FOSSIL gives it,
//   whatever line 2 says: Synchronet's and ENiGMA's standard I/O routes
//   write -1 there, WWIV's STDIO chains their own socket, which the door
//   inherits while WWIV goes on reading it;
// - with the caller's connected stream socket on line 2: a board that means
//   the socket by "local" (WWIV's socket chains, for every caller, started
//   on whatever terminal the board itself has); the door speaks telnet on
//   it as for comm type 2;
// - with no line (-1, 0, or a descriptor the door was not given): the
//   caller on standard input and output on a board's terminal (a program
//   such as KESH between), else a local session, the sysop's own;
// - with another descriptor that is open (a pipe, a file, a terminal):
//   neither, refused, since the door cannot tell what the board means.
void ResolveLocalDoor32(TerminalOwner owner) {
  if (Door.BbsType != BbsDoor32 || !Door.LocalMode) return;
  const int fd = Door.CommHandle;
  Door.CommHandle = -1;  // a local session has no inherited line
  const bool boards = owner == TerminalOwner::Board;
  if (!(boards && LeadsItsSession()) && IsCallersSocket(fd)) {
    Door.LocalMode = 0;
    Door.CommType = CommTypeTelnet;
    Door.CommHandle = fd;
    Door.ComPort = 1;
    return;
  }
  if (boards) {
    Door.LocalMode = 0;
    Door.UseFossil = 1;
    Door.ComPort = 1;
    NoteStdioIsTheLine();
    return;
  }
  if (fd > 0 && WasInherited(fd)) {
    SetCallerLineDescriptor(fd);  // what it may be, stderr is not written when it is that
    DoorFatalError("DOOR32.SYS says local (line 1 is 0), but line 2 names descriptor " + NumberText(fd) +
                       ", which is " + DescriptorKind(fd) + ".",
                   {"Line 2 is -1 or 0 for no line, or the caller's connected socket.", kStdioLineHint[0],
                    kStdioLineHint[1]});
  }
}

// A drop file naming a serial port while standard input and output are a
// terminal a board made for the door, without FOSSIL: the board most likely
// runs the door there and writes "COM1" anyway (one does so on its standard
// I/O route). A real serial line cannot be told from that mistake, and
// taking it would give the caller the sysop's view and keys, so the door
// refuses, saying how to go on. A port whose device is that terminal itself
// was named on purpose and is taken.
void RefuseSerialOnBoardsTerminal(TerminalOwner owner, LineDriver driver) {
  if (owner != TerminalOwner::Board || (driver != LineDriver::Internal && driver != LineDriver::Digi)) return;
  if (PortIsControllingTerminal(Door.ComPort)) return;
  const std::string port = "COM" + NumberText(Door.ComPort);
  const std::string device = SerialPortDevice(Door.ComPort);
  DoorFatalError("The drop file names " + port + (device.empty() ? "" : " (" + device + ")") +
                     ", but the door runs on a terminal the board made for it.",
                 {"The caller is most likely on that terminal: add FOSSIL to the node control file,",
                  "or use the board's socket route (BBSTYPE DOOR32). If the caller really is on " + port +
                      " and this terminal is yours, add SYSOPTERMINAL."});
}

}  // namespace

void DoorStart(std::string_view controlFilePath, ControlKeywordHook doorKeywords) {
  gControlFilePath = std::string(controlFilePath);                                  // 1
  LocalAnsiReset();                                                    // 2
  Door.SavedVideoMode = ConsoleVideoMode();                            // 3
  Door.InjectedInput.Clear();                                          // 4
  Door.UseDigi = 0;
  Door.UseFossil = 0;
  Door.LocalAnsi = 0;
  Door.MorePrompt = 0;
  Door.ScreenRows = 25;
  Door.WaitCounter = 0;
  Door.HelpLineShown = 0;
  Door.ChatActive = 0;
  ClearLocalScreen();                                                  // 5
  Door.StuffedKey = 0;                                                 // 6
  Door.PortOpened = 0;
  Door.CarrierDropped = 0;
  Door.TimeExpired = 0;
  Door.InactivityExpired = 0;
  Door.SysopEjected = 0;
  Door.PreviousExitHandler = InstalledExitHandler();                   // 7
  InstallExitHandler(DoorExitHandler);
  Door.StatusRedraw = 1;                                               // 8
  InstallStatusLineHooks();
  // 9, 10: the settings, with their defaults (the node, the status
  // colours, /R and the port among them), then what the file and the
  // switches say.
  const DoorSettings settings = ReadControlFile(gControlFilePath, doorKeywords);
  ApplySettings(settings);
  HandSettingsToTransport(settings);
  if (Door.UseFossil) NoteStdioIsTheLine();
  if (settings.SysopTerminal) ClaimControllingTerminal();
  const TerminalOwner owner = ControllingTerminalOwner();
  DecideViewBeforeDropFile(owner);
  Door.ScreenRows = 25;                                                // 11
  ClearLocalScreen();
  SetLocalFore(7);                                                     // 12
  SetLocalBack(0);
  Door.InitialFore = 7;
  Door.InitialBack = 0;
  TimeOfDay now = GetTimeOfDay();                                      // 13
  Door.StartHour = static_cast<std::uint16_t>(now.hour);
  Door.StartMinute = static_cast<std::uint16_t>(now.minute);
  Door.StartSecond = static_cast<std::uint16_t>(now.second);
  // The whole second, so that the elapsed seconds turn with the time of day's.
  Door.StartMs = MonotonicMs() - now.hundredths * 10;
  ApplyCallerDetails(ReadDropFile(settings));                          // 14
  ResolveLocalDoor32(owner);
  String255 driverText;
  if (!Door.LocalMode) {                                               // 16
    LineDriver driver = SelectDriver(driverText);
    DecideViewOnLine(owner, true, driver);
    RefuseSerialOnBoardsTerminal(owner, driver);
    if (!LineHandedOver(driver)) PortFailed(driver);
    OpenDoorPort();
    if (!SerialOpenResult()) PortFailed(driver);
  }
  if (Door.LocalMode) DecideViewOnLine(owner, false, LineDriver::Internal);
  if (Door.RipSwitch == 4 && Door.LocalMode) Door.GraphicsMode = GraphicsRip;  // 17
  if (Door.GraphicsMode != GraphicsRip && DetectRip()) Door.GraphicsMode = GraphicsRip;  // 18
  DesqviewAwareOn();                                                   // 19
  Door.RemoteFore = Door.InitialFore;                                  // 20
  Door.RemoteBack = Door.InitialBack;
  if (Door.GraphicsMode == GraphicsAnsi) {                             // 21
    DoorSetForeground(Door.StatusFore);
    DoorSetBackground(Door.StatusBack);
  }
  Door.LineCounter = 1;                                                // 22
  Door.EnforceTimeLimit = 1;
  Door.SysopTimeAdjust = 0;
  Door.ReplayText.Clear();
  Door.PendingKeys.Clear();
  Door.ExpireBelow = 1;
  Door.TimeoutText.Clear();
  Door.FirstName = UpperCase(Door.FirstName.view());                   // 23
  Door.LastName = UpperCase(Door.LastName.view());
  DoorTextOpen();                                                      // 24
  if (!Door.NetworkSlice && Door.Multitasker == 5) Door.Multitasker = 6;  // 25
  ReportEnvironment(driverText.view());                                // 26
}

void OpenDoorPort() {
  SerialOpen(Door.ComPort);
  // The speed is set also when the open failed.
  SerialSetSpeed(Door.LockedBaud != 0 ? Door.LockedBaud : Door.CallerBaud);
  Door.PortOpened = 1;
}

void CloseDoorPort() {
  if (Door.PortOpened) SerialDrain();
  if (!SerialExternalFossil()) SerialClose(Door.ComPort);
  Door.PortOpened = 0;
}

void DoorExitHandler() {
  if (!Door.LocalMode) CloseDoorPort();
  if (ConsoleVideoMode() != Door.SavedVideoMode) ConsoleSetVideoMode(Door.SavedVideoMode);
  CursorShow();
  InstallExitHandler(Door.PreviousExitHandler);
}

}  // namespace doorkit
