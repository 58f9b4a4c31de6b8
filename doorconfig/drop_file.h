// The drop file that tells the door who the caller is.
#pragma once

void ReadDropFile();
