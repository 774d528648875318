#pragma once
// The application-services library's installer. It declares no hook slots
// of its own; it answers slots of the layers below it (the readers' fetching
// of web pictures). The program's start-up (apps/zrv/Startup.cpp) runs it
// with every other installer.

void InstallAppServices();
