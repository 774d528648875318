#pragma once
// "Save as Web": a copy of a document as an HTML page with its pictures, and
// the same page made for the clipboard. The HTML writer (HTML.h) writes the
// page; these routines set up its inputs around the save.
#include <cstdint>
#include <string>

#include "document/Formats.h"

class TDoc;
class TMemory;

// Names the pictures the page refers to, in content order: the background
// picture first, then per paragraph its picture bullet, inline pictures and
// anchored shapes. range null: the main text and the notes.
void NameWebPictures(TDoc& doc, const TDocRange* range, const std::u16string& pageFolder);
// Writes the page to path with the saved options (separate pictures folder,
// background); the document's own name, format and saved state stay.
// The result of TDoc::SaveCopyToFile.
uint8_t SaveWebPage(TDoc& doc, const std::u16string& path);
// Clipboard mode: the range as a page (with the fragment markers) into out,
// its pictures into folder (ending with '/'), which the caller made empty.
bool WriteClipboardHtml(TDoc& doc, const TDocRange& range, const std::u16string& folder, TMemory& out);
