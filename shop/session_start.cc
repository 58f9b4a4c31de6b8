// A shop session for one caller on one node, and the module's exit handler,
// which writes the player's record back however the program ends.
#include <string>

#include "door/error_log.h"
#include "door/session.h"
#include "door/start.h"
#include "hostfiles/data_lock.h"
#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "platform/file_lookup.h"
#include "platform/program_stop.h"
#include "platform/sysop_message.h"
#include "platform/text.h"
#include "shop/coded_text.h"
#include "shop/module_main.h"
#include "shop/module_state.h"
#include "shop/visit_log.h"

namespace {

// KESH's directory is used as given: the names are appended to it directly,
// so it is expected to end in "/".
std::string HostFile(std::string_view name) { return Module.HostDir + std::string(name); }

std::string PlayerFile() { return HostFile("player.dat"); }

// Installed only while the record is written back and flushed: should the
// write or the flush fail, the stop that follows still takes the lock away
// (when it is still there) and records the fault in ERROR.LOG before the
// door's handler runs, so the sysop learns that the record was not saved
// and no other node has to wait out a dead lock.
void ModuleWriteFailed() {
  InstallExitHandler(Module.SavedHandler);
  UnlockDataFile(PlayerFile());
  WriteVisitLog();
  WriteErrorLog();
}

}  // namespace

void SessionStart(const char* nodeArgument, const char* hostDirArgument) {
  Module.HostDir = hostDirArgument;                                            // 1
  Module.NodeText = nodeArgument;
  SetSysopMessageSource("Node " + Module.NodeText.str());
  DoorStart(HostFile("node" + Module.NodeText.str() + ".dat"));                // 2
  ReadNodeInfo(HostFile("info." + Module.NodeText.str()), Module.Info);       // 3
  Door.NodeNumber = static_cast<std::uint8_t>(ConvertNumber(Module.NodeText.view()));  // 4
  Door.StatusFore = 14;                                                        // 5
  Door.StatusBack = 1;
  Door.TimeoutText = "**** TIMEOUT ****";                                      // 6
  Door.DoorTitle = "The Zez Erad";                                             // 7
  Door.FirstName = StripColourCodes(Module.Info.lines[5].view());              // 8
  Door.LocalAnsi = 1;                                                          // 9
  Module.SavedHandler = InstalledExitHandler();                                // 10
  InstallExitHandler(ModuleExitHandler);
  Module.RecordNumber = static_cast<std::int16_t>(ConvertNumber(Module.Info.lines[0].view()));  // 11
  // The lock is held only while the file is used: for the read here and
  // for the write-back in the exit handler, never through the visit.
  LockDataFile(PlayerFile(), true);                                            // 12
  ReadPlayerRecord(PlayerFile(), Module.RecordNumber, Module.CurrentPlayer);  // 13
  Module.PlayerRead = true;
  UnlockDataFile(PlayerFile());
  ShopVisit();                                                                 // 14
}

void ModuleExitHandler() {
  // The door's handler goes back in first: a stop made from here on (the
  // missing player file reported again, a fault while writing) carries on
  // with it, so the line is released and the screen restored in every case.
  InstallExitHandler(Module.SavedHandler);
  // A record that was never read is never written and needs no lock; a
  // player file that is missing is reported once more, as the lock finds it.
  if (Module.PlayerRead || !FileExists(LookupPath(PlayerFile()))) {
    // No lock of this node's is left from start-up: this waits only for
    // another program's lock, as the protocol says.
    LockDataFile(PlayerFile(), true);
  }
  if (Module.PlayerRead) {
    InstallExitHandler(ModuleWriteFailed);
    WritePlayerRecord(PlayerFile(), Module.RecordNumber, Module.CurrentPlayer);
  }
  // Takes away only this node's own lock (the start-up one as well, when
  // the read failed while it was held).
  UnlockDataFile(PlayerFile());
  if (Module.PlayerRead) {
    // The record is in the file for every reader now; it goes to the disk
    // after the lock is given back, so that no other node waits for the disk.
    FlushPlayerFile(PlayerFile());
    InstallExitHandler(Module.SavedHandler);
  }
  WriteVisitLog();
  WriteErrorLog();
  // Returning hands on to the door's handler, now the installed one.
}
