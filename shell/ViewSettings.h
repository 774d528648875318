#pragma once
// A document that keeps its own view settings carries the zoom of its normal
// view in the file, also while print preview shows it at another zoom; the
// view gets its own values back after the save.
class TDoc;

void StoreViewSettings(TDoc* doc);
void RestoreViewSettings(TDoc* doc);
void InstallViewSettings();
