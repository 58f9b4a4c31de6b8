// SPDX-License-Identifier: MIT
// The program each layer of the door kit is linked into with only the layers
// below it (zz_<layer>_link_check): it is never run; that it links is the
// check that the layer calls nothing above it.
int main() { return 0; }
