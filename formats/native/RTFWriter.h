#pragma once
// Writing a document, or a range of it, as RTF inside the saving frame.
#include <cstdint>
#include <vector>

class TDoc;
class TDocGraphic;
class TDocSaver;
class TMemory;

// 0 on success, 2 when an exception ended the writing.
uint8_t WriteRtf(TDocSaver& saver);
// Makes WriteRtf the frame's RTF writer.
void RegisterRtfWriter();

// The bytes a writer stores for a picture: a PNG or JPEG file as it is, the
// PNG rendering of a metafile or an SVG picture; empty when there is none.
std::vector<uint8_t> PictureFileBytes(TDocGraphic& g);

// The format written for a paragraph: a list paragraph with a hanging indent gets a list tab
// stop at its left indent when it lacks one.
struct TParFormat;
class TPar;
TParFormat FormatWithListTab(const TPar& par);

// The caret position a saved file keeps: the end of the active selection.
void GetSavedCaret(TDoc* doc, int32_t& par, int32_t& offset);

// Options of the load/save page and view state that the writer reads.
struct TRtfWriterOptions {
    bool SaveCompact = false;         // "Save compact &RTF documents"
    bool SaveBinaryPictures = false;  // "Save b&inary graphic data to RTF documents"
    bool ShowCollapsedExpanded = false;
};
extern TRtfWriterOptions RtfWriterOptions;

// Drop-cap frame of a paragraph whose drop-cap marker starts it.
struct TRtfDropCap {
    int32_t LineHeight = 0;
    int32_t Lines = 3;
    int32_t Type = 1;                 // 1 dropped, 2 in the margin
    int32_t Distance = 0;             // from the text, twips
};

// The drop cap of a paragraph as its drop-cap marker records it.
bool RtfDropCapOfModel(TDoc* doc, int32_t par, TRtfDropCap& out);
// The zoom percent and mode the document itself stores.
int32_t DocumentZoom(TDoc* doc);
int32_t DocumentZoomMode(TDoc* doc);

// What the writer asks of units built on top of the file formats.
struct TRtfWriterHooks {
    // Zoom percent and zoom mode of the document's view (mode: 0 none, 1 page width, 2 text width,
    // 3 whole page, 4 two pages); default: the document's own stored values.
    int32_t (*Zoom)(TDoc* doc) = DocumentZoom;
    int32_t (*ZoomMode)(TDoc* doc) = DocumentZoomMode;
    // A document saved into a setting or program store (default: none is).
    bool (*IsSettingDocument)(TDoc* doc) = [](TDoc*) { return false; };
    bool (*IsClipboardBank)(TDoc* doc) = [](TDoc*) { return false; };
    // A copy to the clipboard or the clip library is running (default: none);
    // the copied table selection's type, negative when unknown (the default).
    bool (*ClipLibraryCopyRunning)() = [] { return false; };
    int32_t (*TableSelectionType)() = [] { return int32_t(-1); };
};
extern TRtfWriterHooks RtfWriterHooks;
