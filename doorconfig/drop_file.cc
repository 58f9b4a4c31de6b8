/*
 * Chooses one reader by Door.BbsType and lets it fill the shared Door record. The names, the ANSI
 * flag and the cap on the minutes are then settled in one place for all kinds of board.
 * ReadControlFile has to run first, as it sets BbsType and MaxTime.
 */
#include "doorconfig/drop_file.h"

#include <cstdint>

#include "door/session.h"
#include "doorconfig/drop_readers.h"
#include "platform/program_stop.h"
#include "platform/text.h"

namespace {

void RunReader() {
  switch (Door.BbsType) {
    case BbsMaintenance: MaintenanceIdentity(); break;
    case BbsLocal: LocalLogon(); break;
    case BbsQuick:
    case BbsRbbs:
    case BbsDorinfo1: ReadDorinfo(); break;
    case BbsPcb12: ReadPcboardOld(); break;
    case BbsWwiv: ReadChainTxt(); break;
    case BbsPcb15:
    case BbsPcb14: ReadPcboardLater(); break;
    case BbsPhoenix: ReadInfoBbs(); break;
    case BbsDoorSys: ReadDoorSys(); break;
    case BbsSpitfire: ReadSfdoorsDat(); break;
    case Bbs2am: ReadJumperDat(); break;
    case BbsTribbs: ReadTribbsSys(); break;
    case BbsDoor32: ReadDoor32Sys(); break;
    default: break;  // no reader for this kind: the fields keep their values
  }
}

}  // namespace

void ReadDropFile() {
  // LocalLogon and MaintenanceIdentity set no speed, so without this an earlier value would
  // remain.
  Door.CallerBaud = 0;
  RunReader();
  // ReadJumperDat, for one, stores the names as read.
  Door.FirstName = UpperCase(Door.FirstName.view());
  Door.LastName = UpperCase(Door.LastName.view());
  Door.CallerAnsi = Door.GraphicsMode >= GraphicsAnsi ? 1 : 0;
  // Signed minutes against the unsigned cap: a negative allowance stays.
  if (static_cast<std::int32_t>(Door.MinutesAllowed) > static_cast<std::int32_t>(Door.MaxTime))
    Door.MinutesAllowed = static_cast<std::int16_t>(Door.MaxTime);
}
