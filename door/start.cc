// The door's start-up, its exit handler, and the opening and closing of the
// caller's line.
#include "door/start.h"

#include <string>
#include <vector>

#include "door/colour.h"
#include "door/environment.h"
#include "door/local_ansi.h"
#include "door/output.h"
#include "door/session.h"
#include "door/status_line.h"
#include "doorconfig/config_error.h"
#include "doorconfig/control_file.h"
#include "doorconfig/drop_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/controlling_terminal.h"
#include "platform/counted_string.h"
#include "platform/file_ops.h"
#include "platform/inherited_fds.h"
#include "platform/program_stop.h"
#include "platform/screen.h"
#include "platform/sysop_message.h"
#include "platform/terminal_view.h"
#include "platform/text.h"
#include "serial/transport.h"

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

// What the control file set for the line, handed to the transport before a
// driver is chosen: the devices of COM1-COM64, XFOSSIL, UTF-8.
void HandSettingsToTransport() {
  for (int port = 1; port <= static_cast<int>(kPortDevices); ++port)
    SerialSetPortDevice(port, Door.PortDevice[static_cast<std::size_t>(port - 1)]);
  SerialSetExternalFossil(Door.ExternalFossil != 0);
  SerialSetUtf8(Door.CallerUtf8 != 0);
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
  if (Door.CommType == 2 && Door.CommHandle >= 0) {
    SetCallerLineDescriptor(Door.CommHandle);
    SerialUseSocket(Door.CommHandle);
    return LineDriver::Socket;
  }
  if (Door.CommType == 1 && Door.CommHandle >= 0) {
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
// where the caller is, the screen stays in memory and nothing is drawn.
bool StdioIsControllingTerminal() { return IsControllingTerminal(0) || IsControllingTerminal(1); }

// Before the control file is read: a door whose standard input and output
// are not the controlling terminal was not handed its caller there.
void DecideViewBeforeControlFile() {
  if (!StdioIsControllingTerminal()) AllowTerminalView(!StderrIsCallersLine());
}

// After it: a local logon is the sysop's own; so is the terminal when the
// line is a serial device other than it and no DOOR32.SYS may hand over a
// descriptor.
void DecideViewBeforeDropFile() {
  bool deviceLine = !Door.UseFossil && Door.BbsType != BbsDoor32;
  for (int port = 1; deviceLine && port <= kSerialPorts; ++port)
    if (IsControllingTerminalDevice(SerialPortDevice(port))) deviceLine = false;
  if (Door.BbsType == BbsLocal || deviceLine) AllowTerminalView(!StderrIsCallersLine());
}

// With the line chosen (or the session local): never on the caller's line.
void DecideViewOnLine(bool remote, LineDriver driver) {
  bool callersTerminal = false;
  if (remote) {
    switch (driver) {
      case LineDriver::Fossil: callersTerminal = StdioIsControllingTerminal(); break;
      case LineDriver::Socket:
      case LineDriver::Handle: callersTerminal = IsControllingTerminal(Door.CommHandle); break;
      case LineDriver::Internal:
      case LineDriver::Digi: callersTerminal = IsControllingTerminalDevice(SerialPortDevice(Door.ComPort)); break;
    }
  }
  if (callersTerminal) {
    DisableTerminalView();
  } else {
    AllowTerminalView(!StderrIsCallersLine());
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

// A DOOR32.SYS that says "local" on line 1 while line 2 names a connected
// socket: the board most likely writes the wrong comm type (one does on
// Linux, for every caller). A local session there would wait at a terminal
// where no sysop sits and leave the caller frozen, so the door tells the
// sysop why (screen, stderr, ERROR.LOG) and ends.
void RefuseLocalWithSocket() {
  if (Door.BbsType != BbsDoor32 || !Door.LocalMode) return;
  const int fd = Door.CommHandle;
  Door.CommHandle = -1;  // a local session has no inherited line
  if (!IsConnectedSocket(fd)) return;
  SetCallerLineDescriptor(fd);  // stderr is never written when it is that socket
  DoorFatalError("DOOR32.SYS says local (line 1 is 0), but line 2 names descriptor " + NumberText(fd) +
                     ", a connected socket.",
                 {"The board may be writing the wrong comm type: have it write 2 (telnet) on line 1.",
                  kStdioLineHint[0], kStdioLineHint[1]});
}

}  // namespace

void DoorStart(std::string_view controlFilePath) {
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
  Door.NodeNumber = 1;                                                 // 6
  Door.StatusFore = 7;
  Door.StatusBack = 1;
  Door.RipSwitch = 0;
  Door.ComPort = 0;
  Door.StuffedKey = 0;
  Door.PortOpened = 0;
  Door.CarrierDropped = 0;
  Door.TimeExpired = 0;
  Door.InactivityExpired = 0;
  Door.SysopEjected = 0;
  Door.PreviousExitHandler = InstalledExitHandler();                   // 7
  InstallExitHandler(DoorExitHandler);
  Door.StatusRedraw = 1;                                               // 8
  InstallStatusLineHooks();
  SerialGetPortTable(Door.PortBase.data(), Door.PortIrq.data());       // 9
  DecideViewBeforeControlFile();
  ReadControlFile(gControlFilePath);                            // 10
  HandSettingsToTransport();
  DecideViewBeforeDropFile();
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
  ReadDropFile();                                                      // 14
  RefuseLocalWithSocket();
  SerialSetPortTable(Door.PortBase.data(), Door.PortIrq.data());       // 15
  String255 driverText;
  if (!Door.LocalMode) {                                               // 16
    LineDriver driver = SelectDriver(driverText);
    DecideViewOnLine(true, driver);
    if (!LineHandedOver(driver)) PortFailed(driver);
    OpenDoorPort();
    if (!SerialOpenResult()) PortFailed(driver);
  }
  if (Door.LocalMode) DecideViewOnLine(false, LineDriver::Internal);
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
