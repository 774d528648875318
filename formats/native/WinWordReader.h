#pragma once
// The DOC reader: Word 97-2003 and Word 6/95 binary documents, read through
// the compound file that format detection opened.
class TDocLoader;

// True on success; false for an encrypted file or any damaged structure
// (the frame then shows its error).
bool ReadDoc(TDocLoader& loader);
// Installs ReadDoc as the frame's DOC reader.
void RegisterDocReader();
