#pragma once
// The program's heap lies in huge pages: each fresh 4 KiB page costs a
// fault, and on virtual machines a fault costs tens of microseconds.
// Called first in main().
void GrowHeapInHugePages();
