// The local display: ANSI sequences in door texts interpreted onto the local
// screen, and the local cursor's shape.
#pragma once

#include <string_view>

void LocalWriteAnsi(std::string_view text);
void LocalAnsiReset();
int VideoAdapterType();
int CharacterHeight();
void CursorHide();
void CursorShow();
