// info.bbs (PHOENIX): the caller, speed, port, security, the local flag,
// minutes and ANSI.
#include <cstdint>
#include <string>

#include "door/session.h"
#include "doorconfig/drop_file.h"
#include "doorconfig/drop_readers.h"
#include "doorconfig/reader_rules.h"

void ReadInfoBbs() {
  std::string path = DropFileLocation("info.bbs");
  DropMessage("Opening file \"info.bbs\"");
  TextLines text;
  if (!OpenTextChecked(path, text)) DropFileUnreadable("Error in opening \"info.bbs\"", path);

  StoreCallerName(SplitName(DropLine(text), NameSplit{.nulSplits = true, .cut = 25}));  // line 1
  Door.CallerBaud = DropNumber<std::int32_t>(DropLine(text));       // line 2
  Door.ComPort = DropNumber<std::uint8_t>(DropLine(text));          // line 3
  Door.SecurityLevel = DropNumber<std::uint16_t>(DropLine(text));   // line 4
  Door.LocalMode = UpperCase(DropLine(text)) == "TRUE" ? 1 : 0;     // line 5
  SkipDropLines(text, 1);
  Door.MinutesAllowed = DropNumber<std::int16_t>(DropLine(text));  // line 7
  StoreAnsiOrPlain(DropLine(text) == "TRUE");                       // line 8, not upper-cased
  SkipDropLines(text, 1);  // line 9, read and not used
}
