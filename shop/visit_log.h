// The visit log (LOGFILE in the node control file): one line per visit,
// appended as the visit ends to a file that several nodes may share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The shop notes a purchase ("bought") or a sale ("sold") as it is made.
void NoteVisitDeal(std::string_view what, std::string_view animal, std::int32_t gold);
// The line for the visit as it stands: date and time, node, player, gold
// before and after, what was bought and sold, how the visit ended.
std::string VisitLogLine();
// Appends the line to the log, if there is one. A log that cannot be opened
// or written costs the line and nothing else.
void WriteVisitLog();
