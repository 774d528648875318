#pragma once
// The application-services library's installer. It answers slots of the
// layers below it: the readers' fetching of web pictures, what documents
// take from the options (save format, encoding, user name, the Darido Zoda
// file), the user-folder question at start-up and the properties offered on
// saving. Its own questions to the layers above are the slots of
// services/app/AppDialogHooks.h, which the shell fills. The program's
// start-up (apps/zrv/Startup.cpp) runs it with every other installer.

void InstallAppServices();
