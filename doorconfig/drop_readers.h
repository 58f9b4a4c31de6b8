// The drop-file readers that ReadDropFile chooses from by BbsType. Each reads
// its file (or the keyboard) into Door and closes what it opened; a file that
// cannot be opened ends the program through DoorFatalError.
#pragma once

#include <cstdint>
#include <string>

void ReadDoorSys();        // DOOR.SYS (DOORSYS)
void ReadDorinfo();        // DORINFOn.DEF (QUICK, RBBS, DORINFO1)
void ReadChainTxt();       // chain.txt (WWIV)
void ReadPcboardOld();     // PCBOARD.SYS, old layout (PCB12)
void ReadPcboardLater();   // PCBoard.Sys, later layout (PCB14, PCB15)
void ReadSfdoorsDat();     // SFDOORS.DAT (SPITFIRE)
void ReadJumperDat();      // JUMPER.DAT (2AM)
void ReadTribbsSys();      // TRIBBS.SYS (TRIBBS)
void ReadInfoBbs();        // info.bbs (PHOENIX)
void ReadDoor32Sys();      // DOOR32.SYS (DOOR32)
void LocalLogon();         // no file: the sysop types a name
void MaintenanceIdentity();  // no file: SYSTEM MAINTENANCE

// The character(s) of a node number in a DORINFO file name: 0-9 as the
// digit, 10-35 as A-Z, 36 and up as decimal digits.
std::string NodeDigit(std::uint8_t node);

// A single-precision number in Microsoft Binary Format (four bytes, the
// exponent last) as a double; exact for every value of the format.
double MbfSingleToDouble(const unsigned char bytes[4]);
// Rounds to the nearest whole number, a half to the even neighbour.
double RoundHalfEven(double value);
