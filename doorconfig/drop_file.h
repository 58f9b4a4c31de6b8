// The drop file that tells the door who the caller is.
#pragma once

// Reads the drop file the control file's BBSTYPE names (or has the sysop
// type the caller's name at a LOCAL logon) into Door: the caller's names in
// capitals, the line, speed, minutes (capped by MAXTIME) and graphics. A
// missing file ends the program with the reason shown (DoorFatalError, exit
// code 0); one that cannot be read, or ends before a line it needs, ends it
// as a fault with its code (100 a read past the end).
void ReadDropFile();
