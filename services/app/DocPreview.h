#pragma once
// A document file turned into a picture: the file opens into a hidden
// document of the previewer's own, which is laid out and painted (its
// first page, or the part of its layout that fits) into a bitmap. Clip
// previews, the table gallery and the envelope preview use it.
#include <cstdint>
#include <string>

#include "platform/Object.h"

class TBitmap;
class TDoc;

class TDocPreviewer : public TObject {
public:
    ~TDocPreviewer() override;
    TDoc* Doc = nullptr;
    bool Loaded = false; // Doc exists and is freed here

    // The last file loaded was read only in part (see headBytes).
    bool Cut = false;

    // True when the file opened (format code 7 detects the format). A
    // file that does not open leaves no document and says nothing. With
    // headBytes, only the start of a long main text is read (DOCX).
    bool LoadFile(const std::u16string& fileName, int32_t formatCode, uint32_t headBytes = 0);
    // Paints the document into the bitmap: with fit, zoomed to the text
    // width of the bitmap's size; without, at 100 % into a bitmap made at
    // least as large as the screen and the first page with a 20-pixel rim.
    void RenderToBitmap(TBitmap& bitmap, bool fit);
    void Unload();
};

// True while a previewer paints (the view paints as for a picture).
bool PaintingPreviewImage();
