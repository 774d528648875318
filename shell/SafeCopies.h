#pragma once
// Safe copies of open documents and the start-up opening: the safe copies a
// program that did not end normally left behind are offered at the next
// start, the documents open at the last exit are reopened in their places,
// then the command line's files, and a blank document when nothing opened.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;

// Safe copies found at start-up (held by no running copy), oldest name first.
std::vector<std::u16string>& FoundSafeCopies();
// Searches the temporary folder for safe copies: locked ones belong to a
// running copy and are skipped, empty ones are deleted. True when any was found.
bool ScanSafeCopies();
// Step 18 of the start: offer, reload list, command line, blank document.
void StartupOpen();
// The safe-copy pass of the main window's timer: every AutoSave minutes
// each open document writes or refreshes its safe copy; true when it did.
bool WriteSafeCopiesIfDue(uint32_t& lastTick);
// The settings and the spell checkers' user data, between exits.
void SaveOptionsPeriodically();
// The automatic backups of the main window's timer: each modified document
// whose last backup is older than the backup interval has its saved file and
// then its current content backed up. A document that cannot be written is
// reported once (until it succeeds again) and tried again one interval later.
void RunAutomaticBackups();
// At exit, before the documents close: the reload list, the document to
// activate and the window placements go into the options.
void NoteDocsToReload();
// Puts each open document's window where the last session had it.
void RestoreWindowPlacements();
void InstallSafeCopies();
