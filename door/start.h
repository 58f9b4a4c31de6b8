// Door start-up and the door's exit handler.
#pragma once

#include <string_view>

void DoorStart(std::string_view controlFilePath);
void DoorExitHandler();
void OpenDoorPort();
void CloseDoorPort();
