// The sysop's chat with the caller.
#pragma once

void SysopChat();
void ChatLineBreak(int flag);
void ClearRows(int column, int firstRow, int lastRow);
