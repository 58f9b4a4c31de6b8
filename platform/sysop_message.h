// SPDX-License-Identifier: MIT
// Messages for the sysop about a start-up that cannot go on, a port that
// cannot be opened, a fault or another stop. The local screen shows them;
// when no local view shows that screen (a board started the door without a
// terminal, or the door has not yet decided on the view: before the control
// file is read), they go to stderr as plain text as well, unless stderr is
// (or may be) the caller's line;
// and every one is appended to ERROR.LOG as a record that is dated and names
// the node. A log or stderr that cannot be written loses the message there
// and nothing else: the program ends as it would have.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

// Who the messages are from, as the record and stderr name it: "Node 3",
// "Setup". Empty (the start): the program alone.
void SetSysopMessageSource(std::string_view source);

// Shows each line on the local screen, ended, then writes the lines to stderr
// and ERROR.LOG as SysopMessageElsewhere does.
void ReportToSysop(const std::vector<std::string>& lines);
// The lines to stderr (when there is no local view) and as a record to
// ERROR.LOG, for a message the caller has shown on the screen in its own way.
void SysopMessageElsewhere(const std::vector<std::string>& lines);
// The lines to stderr only, when there is no local view: for records that are
// written to ERROR.LOG in a form of their own.
void EchoToSysop(const std::vector<std::string>& lines);

// The first line of a message record in ERROR.LOG:
// the program's name, then the source, then the time:
// "Lantern - Node 3 - 2026-12-22 20:15:49".
std::string SysopRecordHeader();

}  // namespace doorkit
