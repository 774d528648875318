#pragma once
// The shell's part of the program's start: the shared managers it adds, full
// screen from the command line, the end of start-up (message 2044) and the
// hand-over of this start's documents to a copy that already runs.

// True when every file went to the running copy and this process must end.
// A file whose path the running copy would refuse keeps the documents here.
bool HandOverToRunningCopy();
// Message 2044: start-up is over. On the first run, or when asked to, it
// posts the personalization offer behind the first paint.
void StartupDone();
// Offers the quick personalization once start-up has painted.
constexpr unsigned WM_OFFERPERSONALIZATION = 2045;
void OfferQuickPersonalization();
void InstallProgramServices();
