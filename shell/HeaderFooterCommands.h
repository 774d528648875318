#pragma once
// Header and footer editing as the main window runs it: the View band's
// header and footer commands and what editing asks of the windows.
#include <cstdint>

class TDoc;

// 7200 enter or leave, 7350 header to footer and back, 7400 and 7401 the
// previous or next page's one, 7410 close; false for other ids.
bool ExecuteHeaderFooterCommand(TDoc& doc, int32_t id);
void InstallHeaderFooterServices();
