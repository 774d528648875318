#pragma once
// What the status bar and the document bar ask of the command layer and of
// the document, in one place, so that the bars hold only command ids.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class TDoc;

void RunUiCommand(int32_t id);
bool UiCommandEnabled(int32_t id);
// Runs the command once with every open document as the target in turn.
void RunUiCommandOnAll(int32_t id);
// Go To (203600) opened on the item of its list.
void RunGoToCommand(int32_t item);
// Zoom of the active document (206100 with the zoom).
void RunZoomCommand(int32_t zoom);
// The bars' resource menus at a screen point.
void ShowStatusPopup(const char* menuName, POINT at);
bool UiCustomizingToolbars();

bool DocHasSelection(TDoc& doc);
bool DocHasBookmarks(TDoc& doc);
int32_t SectionCountOf(TDoc& doc);
