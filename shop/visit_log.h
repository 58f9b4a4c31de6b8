// SPDX-License-Identifier: MIT
// The visit log (LOGFILE in the node control file): one line per visit,
// appended as the visit ends to a file that several nodes may share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/doorconfig/control_file.h"

// The shop notes a purchase ("bought") or a sale ("sold") as it is made.
// What is kept of the deals stays the same size however many there are.
void NoteVisitDeal(std::string_view what, std::string_view animal, std::int32_t gold);
// The deals as the log line gives them: "nothing bought or sold"; up to
// eight deals one by one ("bought Angry Hampster for 200, sold Angry
// Hampster for 100"); beyond that the counts and totals of each kind, then
// the last eight ("3 bought for 600, 6 sold for 300: … and 1 more, then
// sold ..., ...").
std::string VisitDealsText();
// The line for the visit as it stands: date and time, node, player, gold
// before and after, what was bought and sold, how the visit ended.
std::string VisitLogLine();
// The shop's own keyword of the node control file, which the door's
// start-up hands every line whose keyword is not the kit's: LOGFILE and the
// path of the visit log, kept whole with its case (Module.VisitLogPath). A
// LOGFILE without a file's path ends the program as an invalid parameter
// (exit code 0); other keywords are left alone.
void TakeShopKeyword(const doorkit::ControlFileLine& line);
// Appends the line to the log, if there is one. A log that cannot be opened
// or written costs the line and nothing else; the line goes in whole or not
// at all. The log is named by KESH's node control file: a program run as
// root writes it as the owner of KESH's directory.
void WriteVisitLog();
