// SPDX-License-Identifier: MIT
#include "shop/visit_log.h"

#include <cerrno>
#include <vector>

#include "doorkit/door/session.h"
#include "doorkit/platform/clock.h"
#include "doorkit/platform/cp437.h"
#include "doorkit/platform/file_ops.h"
#include "doorkit/platform/program_stop.h"
#include "doorkit/platform/signals.h"
#include "doorkit/platform/sysop_message.h"
#include "doorkit/platform/text.h"
#include "doorkit/platform/write_as_owner.h"
#include "hostfiles/player_record.h"
#include "shop/module_state.h"

using namespace doorkit;

namespace {

// Keeps a running record of the visit's deals and turns it into one line of text when the visit
// ends. NoteVisitDeal updates the totals and a small ring in Module.Deals, which VisitDealsText
// reads back in order. VisitLogLine joins that text with the player's gold and the ending worked
// out from Module, Door and the termination state. WriteVisitLog appends the result, but only if
// TakeShopKeyword has stored a path beforehand.
constexpr int kVisitLogOpenAttempts = 3;

// Pads to a fixed width, so 7 gives "07" and 12 stays "12".
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + NumberText(n); }

std::string DateAndTime() {
  const CalendarDate d = GetDate();
  const TimeOfDay t = GetTimeOfDay();
  return NumberText(d.year) + "-" + TwoDigits(d.month) + "-" + TwoDigits(d.day) + " " + TwoDigits(t.hour) + ":" +
         TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// Text from KESH's files or the command line as a log line may hold it: PC
// characters as UTF-8, no control codes, no double quotes.
std::string LogText(std::string_view text) {
  std::string clean;
  for (char c : text) {
    // Where char is signed, PC characters from 128 up would be negative and fall under the test
    // for control codes; the cast keeps them for the conversion below.
    const auto byte = static_cast<unsigned char>(c);
    clean += (byte < 32 || byte == 127) ? '?' : c == '"' ? '\'' : c;
  }
  return Cp437TextToUtf8(clean);
}

std::string HowItEnded() {
  const TerminationState& t = Termination();
  // The order decides which cause is named when several hold: a fault outranks the shop's own
  // ending, and that outranks the door's flags. A kick with a nonzero exit code is still logged as
  // "kick".
  if (t.fault) return "fault " + NumberText(t.exitCode);
  switch (Module.Ending) {
    case VisitEnd::TurnedBack: return "turned back";
    case VisitEnd::Kick: return "kick";
    case VisitEnd::Open: break;
  }
  if (Door.CarrierDropped) return "hang-up";
  if (Door.TimeExpired) return "time limit";
  if (Door.InactivityExpired) return "inactivity";
  if (Door.SysopEjected) return "ejected";
  if (TerminateRequested() || HangupReceived()) return "signal";
  if (t.exitCode != 0) return "exit code " + NumberText(t.exitCode);
  return "stopped";
}

}  // namespace

void NoteVisitDeal(std::string_view what, std::string_view animal, std::int32_t gold) {
  VisitDeals& d = Module.Deals;
  // Any word other than "bought" counts as a sale.
  const bool bought = what == "bought";
  (bought ? d.bought : d.sold) += 1;
  (bought ? d.boughtGold : d.soldGold) += gold;
  // next is the slot to overwrite. With eight slots the ninth deal replaces slot 0 and next
  // becomes 1, while the totals still include the lost deal.
  d.last[d.next] = VisitDeal{bought, animal, gold};
  d.next = (d.next + 1) % kListedDeals;
}

std::string VisitDealsText() {
  const VisitDeals& d = Module.Deals;
  const std::uint64_t count = d.bought + d.sold;
  if (count == 0) return "nothing bought or sold";
  std::string text;
  const std::size_t listed = count < kListedDeals ? static_cast<std::size_t>(count) : kListedDeals;
  if (count > kListedDeals) {
    text = std::to_string(d.bought) + " bought for " + std::to_string(d.boughtGold) + ", " + std::to_string(d.sold) +
           " sold for " + std::to_string(d.soldGold) + ": \xE2\x80\xA6 and " + std::to_string(count - kListedDeals) +
           " more, then ";
  }
  // The oldest of the kept deals first: at next once the ring is full.
  const std::size_t first = count < kListedDeals ? 0 : d.next;
  for (std::size_t i = 0; i < listed; ++i) {
    // After nine deals first is 1, so slots 1 to 7 are read and then slot 0, the newest.
    const VisitDeal& deal = d.last[(first + i) % kListedDeals];
    if (i > 0) text += ", ";
    text += std::string(deal.bought ? "bought " : "sold ") + LogText(deal.animal.view()) + " for " +
            NumberText(deal.gold);
  }
  return text;
}

std::string VisitLogLine() {
  std::string line = DateAndTime() + " node " + LogText(Module.NodeText.view()) + " player " +
                     NumberText(Module.RecordNumber) + " \"" + LogText(Door.FirstName.view()) + "\": ";
  // Without a record there is no gold to compare, so the deals are left out too.
  if (Module.PlayerRead) {
    line += "gold " + NumberText(Gold(Module.PlayerAsRead)) + " -> " + NumberText(Gold(Module.CurrentPlayer)) + "; ";
    line += VisitDealsText();
  } else {
    line += "record not read";
  }
  return line + "; ended: " + HowItEnded();
}

void TakeShopKeyword(const ControlFileLine& line) {
  if (line.Keyword != "LOGFILE") return;
  // A directory is no log.
  if (line.Rest.empty() || line.Rest.back() == '/') InvalidControlValue({"LOGFILE takes the path of a file"});
  Module.VisitLogPath = line.Rest;
}

void WriteVisitLog() {
  if (Module.VisitLogPath.empty()) return;
  const std::string path = Module.VisitLogPath;
  int error = 0;
  int fd = -1;
  {
    // Held for the open alone; the descriptor then carries the right to append.
    AsDirectoryOwner owner;  // named by KESH's control file
    fd = OpenAppendFile(path, kVisitLogOpenAttempts, error);
  }
  // One write for the whole line: with O_APPEND the lines of nodes that end
  // at the same moment follow each other whole.
  if (fd >= 0) error = AppendWhole(fd, VisitLogLine() + "\n");
  if (fd >= 0) {
    // Closed even after a failed write, whose error is kept over one from closing.
    const int closed = CloseFile(fd, false);
    if (error == 0) error = closed;
  }
  if (error == 0) return;
  std::vector<std::string> lines = {"Visit log " + path + " not written: " + SystemErrorText(error)};
  // The extra line is added only when permission was refused.
  if (std::string refused = RefusedAsOwner(path); !refused.empty() && (error == EACCES || error == EPERM))
    lines.push_back(refused);
  ReportToSysop(lines);
}
