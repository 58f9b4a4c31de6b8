// SPDX-License-Identifier: MIT
// A shop session for one caller on one node, and the module's exit handler,
// which writes the visit's changes back into the player's record however the
// program ends.
#include <cerrno>
#include <string>
#include <vector>

#include "doorkit/door/error_log.h"
#include "doorkit/door/session.h"
#include "doorkit/door/start.h"
#include "doorkit/platform/fault_codes.h"
#include "doorkit/platform/file_errors.h"
#include "doorkit/platform/file_lookup.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/program_path.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/spare_descriptors.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/write_as_owner.h"
#include "hostfiles/data_lock.h"
#include "hostfiles/node_info.h"
#include "hostfiles/player_record.h"
#include "hostfiles/record_merge.h"
#include "shop/coded_text.h"
#include "shop/module_main.h"
#include "shop/module_state.h"
#include "shop/visit_log.h"

using namespace doorkit;

namespace {

// What the end of a visit opens at most at one time: the lock's turn and
// the lock file (and a watch on its directory while it waits), then the logs
// one after the other.
constexpr int kSpareDescriptors = 4;

// KESH's directory is used as given: the names are appended to it directly,
// so it is expected to end in "/".
std::string HostFile(std::string_view name) { return Module.HostDir + std::string(name); }

std::string PlayerFile() { return HostFile("player.dat"); }

// The file as it was found once it is open; before, as it would be.
std::string RecordText() {
  const std::string file = Module.Player.path.empty() ? LookupPath(PlayerFile()) : Module.Player.path;
  return "record " + NumberText(Module.RecordNumber) + " of " + file;
}

std::string PlayerText() { return "player " + NumberText(Module.RecordNumber) + " \"" + Door.FirstName.str() + "\""; }

std::string Signed(std::int64_t n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

std::string WeaponText(const PlayerRecord& r) {
  return NumberText(WeaponNumber(r)) + " \"" + WeaponName(r) + "\"";
}

// What the visit did to the record, for a sysop who applies it by hand.
std::string VisitChangesText() {
  const PlayerRecord &was = Module.PlayerAsRead, &now = Module.CurrentPlayer;
  std::string text = "The visit " + VisitDealsText() + "; its changes to the record: gold " +
                     Signed(std::int64_t{Gold(now)} - Gold(was)) + ", strength " +
                     Signed(std::int64_t{Strength(now)} - Strength(was));
  if (!SameWeapon(now, was))
    text += ", weapon " + WeaponText(now);
  return text + ".";
}

// A visit ended by a signal that boards do not send to end a door (SIGQUIT,
// SIGXCPU, SIGUSR1, ...) is told: it ended in order all the same.
void TellEndingSignal() {
  const int sig = StopSignal();
  if (sig == 0 || IsUsualStopSignal(sig)) return;
  SysopMessageElsewhere({"The visit was ended by signal " + NumberText(sig) + " (" + SignalName(sig) +
                         ") sent to the program; it ended in order."});
}

// Installed only while the record is written back and flushed: should the
// write or the flush fail, the stop that follows still takes the lock away
// (when it is still there) and records the fault in ERROR.LOG before the
// door's handler runs, so the sysop learns that the record was not saved
// and no other node has to wait out a dead lock.
void ModuleWriteFailed() {
  InstallExitHandler(Module.SavedHandler);
  UnlockDataFile(PlayerFile());
  TellEndingSignal();
  WriteVisitLog();
  WriteErrorLog();
}

// A visit whose record could not be written back does not begin: its record
// must lie within the file-size limit the program runs under.
void CheckRecordWithinFileSizeLimit() {
  const long long limit = FileSizeLimit();
  const long long end = (static_cast<long long>(Module.RecordNumber) + 1) * static_cast<long long>(kPlayerRecordSize);
  if (limit < 0 || Module.RecordNumber < 0 || end <= limit) return;
  NoteFileRefusal("the record ends at byte " + std::to_string(end) + ", past the file-size limit of " +
                  std::to_string(limit) + " bytes (ulimit -f) the program runs under: it could not be written back");
  RaiseFault(IoErrorCode(EFBIG, true), "checking that " + RecordText() + " can be written back");
}

// The descriptors the end will need are taken now, while a limit on them can
// still stop the visit before anything is bought.
void HoldDescriptorsForTheEnd() {
  int err = 0;
  if (HoldSpareDescriptors(kSpareDescriptors, err)) return;
  NoteFileRefusal("the limit on open files (ulimit -n) leaves no room for the " + NumberText(kSpareDescriptors) +
                  " the end of the visit needs");
  RaiseFault(IoErrorCode(err), "holding the descriptors the write-back needs");
}

// Where the file changed under the visit in a way the sysop should judge:
// the weapon that both sides changed, gold below 0, a value kept at its
// field's limit.
void TellMerge(const RecordMerge& m, const PlayerRecord& inFile) {
  const bool goldKept = m.goldWanted != Gold(m.result), strengthKept = m.strengthWanted != Strength(m.result);
  if (!m.weaponConflict && !m.goldBelowZero && !goldKept && !strengthKept) return;
  const PlayerRecord &was = Module.PlayerAsRead, &now = Module.CurrentPlayer;
  std::vector<std::string> lines = {
      "The record of " + PlayerText() + " (" + RecordText() +
      ") changed while the visit went on; the visit's deals were applied to it as it stood:"};
  if (m.weaponConflict)
    lines.push_back("weapon: the visit's " + WeaponText(now) + " replaced " + WeaponText(inFile) +
                    ", which the record got meanwhile (it held " + WeaponText(was) + " when the visit began)");
  if (m.goldBelowZero || goldKept)
    lines.push_back("gold: " + NumberText(Gold(inFile)) + " in the record, " +
                    Signed(std::int64_t{Gold(now)} - Gold(was)) + " by the visit: " + NumberText(Gold(m.result)) +
                    (goldKept ? " (kept at the field's limit)" : ""));
  if (strengthKept)
    lines.push_back("strength: " + NumberText(Strength(inFile)) + " in the record, " +
                    Signed(std::int64_t{Strength(now)} - Strength(was)) + " by the visit: " +
                    NumberText(Strength(m.result)) + " (kept at the field's limit)");
  SysopMessageElsewhere(lines);
}

// The visit's changes, applied under the lock to the record as the file
// holds it now, and only to the record the visit read: a file replaced
// meanwhile, or one that no longer holds the record, is not written, and the
// fault's record tells what the visit did.
void WriteBackVisit() {
  InstallExitHandler(ModuleWriteFailed);
  LockDataFile(PlayerFile(), false);  // a player file gone meanwhile is the fault below
  if (std::string why = WhyNotWriteBack(Module.Player, Module.RecordNumber); !why.empty()) {
    NoteFileRefusal(Module.Player.path + " " + why + " since the visit read its record; nothing was written. " +
                    VisitChangesText());
    RaiseFault(FaultWriteError, "writing back the visit of " + PlayerText() + " into " + RecordText());
  }
  PlayerRecord inFile;
  ReadPlayerRecord(Module.Player, Module.RecordNumber, inFile);
  const RecordMerge merge = MergeVisit(Module.PlayerAsRead, Module.CurrentPlayer, inFile);
  if (merge.result.bytes != inFile.bytes)
    CheckIo(WritePlayerRecordOver(Module.Player, Module.RecordNumber, merge.result, inFile), "writing " + RecordText());
  UnlockDataFile(PlayerFile());
  // The record is in the file for every reader now; it goes to the disk
  // after the lock is given back, so that no other node waits for the disk.
  CheckIo(FlushPlayerFile(Module.Player), "flushing " + Module.Player.path + " to the disk");
  InstallExitHandler(Module.SavedHandler);
  TellMerge(merge, inFile);
}

}  // namespace

void SessionStart(const char* nodeArgument, const char* hostDirArgument) {
  Module.HostDir = hostDirArgument;                                            // 1
  Module.NodeText = nodeArgument;
  SetSysopMessageSource("Node " + Module.NodeText.str());
  DoorStart(HostFile("node" + Module.NodeText.str() + ".dat"), TakeShopKeyword);  // 2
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
  CheckRecordWithinFileSizeLimit();
  // KESH's files are written as their directory's owner when root runs the
  // door.
  WriteAsOwnerOf(DirectoryOfPath(LookupPath(PlayerFile())));
  // The lock is held only while the file is used: for the read here and
  // for the write-back in the exit handler, never through the visit. The
  // file stays open from the read to the write-back.
  LockDataFile(PlayerFile(), true);                                            // 12
  {
    AsDirectoryOwner owner;
    OpenPlayerFile(PlayerFile(), Module.Player);
  }
  ReadPlayerRecord(Module.Player, Module.RecordNumber, Module.CurrentPlayer);  // 13
  Module.PlayerAsRead = Module.CurrentPlayer;
  Module.PlayerRead = true;
  UnlockDataFile(PlayerFile());
  HoldDescriptorsForTheEnd();
  ShopVisit();                                                                 // 14
}

void ModuleExitHandler() {
  // The door's handler goes back in first: a stop made from here on (the
  // missing player file reported again, a fault while writing) carries on
  // with it, so the line is released and the screen restored in every case.
  InstallExitHandler(Module.SavedHandler);
  ReleaseSpareDescriptors();
  if (!Module.PlayerRead) {
    // A record that was never read is never written and needs no lock; a
    // player file that is missing is reported once more, as the lock finds it.
    if (!FileExists(LookupPath(PlayerFile()))) LockDataFile(PlayerFile(), true);
  } else if (Module.CurrentPlayer.bytes != Module.PlayerAsRead.bytes) {
    // A visit with no deal changes nothing and waits for no lock.
    WriteBackVisit();
  }
  // Takes away only this node's own lock (the start-up one, when the read
  // failed while it was held).
  UnlockDataFile(PlayerFile());
  ClosePlayerFile(Module.Player);
  TellEndingSignal();
  WriteVisitLog();
  WriteErrorLog();
  // Returning hands on to the door's handler, now the installed one.
}
