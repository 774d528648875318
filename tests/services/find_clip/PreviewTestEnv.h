#pragma once
// What the file-dialog tests need of the document side, kept out of their
// own file: the form headers' enums clash with the document's.
#include <string>
#include <vector>

class TDoc;

namespace zrv::test {

// Starts and stops the document, layout and format services a preview uses.
void StartPreviewEnvironment();
void StopPreviewEnvironment();
// The document's paragraphs, each followed by a line feed.
std::u16string DocumentText(TDoc& doc);

}
