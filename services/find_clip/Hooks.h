#pragma once
// The find-and-clipboard library's installer. It declares no hook slots of
// its own; it answers slots of the layers below it: what paste reads of the
// clipboard, the clipboard's locale for the typing language, and the message
// boxes' copy of their text. The program's start-up (apps/zrv/Startup.cpp)
// runs it with every other installer.

void InstallFindClip();
// The clipboard manager lives as long as the program: made and freed with
// the other service managers.
void CreateFindClipManagers();
void FreeFindClipManagers();
