// SPDX-License-Identifier: MIT
// KESH's module list 3rdparty.dat and the shop's entry in it.
//
// The list belongs to KESH: every line that is not the shop's own is kept as
// it stands, whatever the number of lines or their length, and the file is
// only ever replaced whole (platform/file_ops.h: a new file of the door's own
// with the old one's owner, group and mode, renamed over it; a list that is a
// link is replaced where it points), so a failure part-way leaves the old
// list intact. The list is copied line by line as it is read, never held
// whole. A failed read or write is a fault with its I/O code; the file is
// then unchanged.
//
// Setups on the same KESH directory take turns: each holds an advisory lock
// (flock) on the list from before it reads it until its new list has taken
// the old one's place, and a setup that finds the list replaced by the time
// its turn comes reads the new one. Other programs' installers know nothing
// of that lock. Run as root, the list is rewritten as the owner of KESH's
// directory (platform/write_as_owner.h).
//
// These operations only touch the file; setup mode (shop/setup_mode.cc) shows
// their screens and waits for the sysop's keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text that marks a line of the shop's entry (case-sensitive).
inline constexpr std::string_view kModuleEntryMark = "ZEZERAD";
// The entry's second line: the shop's title in colour codes.
inline constexpr std::string_view kModuleEntryTitle = "`%The `4Gloamhaven `%Zez Erad";

// The list's path in KESH's directory (which ends in "/"); an existing file
// whose name differs only in letter case is found too.
std::string ModuleListPath(const std::string& setupDir);

// The entry's first line: the program, an asterisk where KESH puts the node
// number, and KESH's directory.
std::string ModuleEntryCommand(const std::string& setupDir, const std::string& moduleDir);

// The list's lines as read: at least one, even from an empty file; reading
// stops at the end of the file or at a Ctrl-Z. Lines end at CR, LF or CR LF.
// The whole list in memory: for checks of the list, not for its rewrite.
std::vector<std::string> ReadModuleList(const std::string& path);

// Adds the entry behind the last line when no line holds the mark; true when
// the entry was already there (the file is then not touched).
bool InstallEntry(const std::string& setupDir, const std::string& moduleDir);
// Removes the last line holding the mark and the line after it (the title);
// false when no line holds the mark (the file is then not touched).
bool RemoveEntry(const std::string& setupDir);
