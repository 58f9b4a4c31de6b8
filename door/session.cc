#include "door/session.h"

DoorSession Door;
