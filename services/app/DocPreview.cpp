/*
 * Opens a file into a hidden document and paints that document into a bitmap. LoadFile silences
 * messages, progress and status while the file opens and puts them back afterwards. RenderToBitmap
 * then needs a loaded document: it paginates, sets view size and zoom, arranges the pages and
 * paints, in that order. The document stays until Unload, the next LoadFile or the destructor.
 */
#include "services/app/DocPreview.h"

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Numbering.h"
#include "document/Sections.h"
#include "document/DocDeps.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "foundation/Fonts.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Program.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/SysMetrics.h"

namespace {

// A counter rather than a flag, so that one preview painted inside another does not end the state
// too early.
int PreviewPainting = 0;

}

bool PaintingPreviewImage() { return PreviewPainting > 0; }

TDocPreviewer::~TDocPreviewer() { Unload(); }

void TDocPreviewer::Unload()
{
    // A document is freed only when LoadFile set it together with Loaded; otherwise the pointer is
    // just forgotten.
    if (Loaded && Doc) {
        Doc->CloseFileHandle();
        delete Doc;
    }
    Doc = nullptr;
    Loaded = false;
    Cut = false;
}

bool TDocPreviewer::LoadFile(const std::u16string& fileName, int32_t formatCode, uint32_t headBytes)
{
    Unload();
    TDoc* doc = NewDocWithForm();
    TDocOpeningOptions options;
    options.Format = TDocFormat(formatCode);
    options.FileName = fileName;
    options.PreviewBytes = headBytes;
    const bool quiet = MsgBoxes.Suppressed;
    const uint16_t state = ProgramState().StateFlags;
    MsgBoxes.Suppressed = true; // a preview that cannot open says nothing
    // Nor does it touch the status bar: its message, and the progress of a
    // document being read meanwhile, stay.
    const TDocIOHooks status = DocIOHooks;
    // Whole copies are taken, but only the replaced members are put back, so other hooks changed
    // while the file opens keep their new values.
    const TDocServices progress = DocServices;
    DocServices.BeginProgress = TDocServices{}.BeginProgress;
    DocServices.Progress = TDocServices{}.Progress;
    DocServices.EndProgress = TDocServices{}.EndProgress;
    DocIOHooks.ClearStatusMessage = TDocIOHooks{}.ClearStatusMessage;
    ProgramState().StateFlags |= psCopyInUse; // a file in use is read from a copy without asking
    const bool ok = OpenDocCatching(*doc, options);
    DocServices.BeginProgress = progress.BeginProgress;
    DocServices.Progress = progress.Progress;
    DocServices.EndProgress = progress.EndProgress;
    DocIOHooks.ClearStatusMessage = status.ClearStatusMessage;
    MsgBoxes.Suppressed = quiet;
    // Restores just the psCopyInUse bit to what it was; other state flags that changed during the
    // opening stay as they are.
    ProgramState().StateFlags = uint16_t((ProgramState().StateFlags & ~psCopyInUse) | (state & psCopyInUse));
    if (!ok) {
        // The earlier document is already gone here, as Unload ran first, so a failed load leaves
        // the previewer empty.
        doc->CloseFileHandle();
        delete doc;
        return false;
    }
    RenumberLists(*doc);
    Doc = doc;
    Loaded = true;
    Cut = options.PreviewCut;
    return true;
}

void TDocPreviewer::RenderToBitmap(TBitmap& bitmap, bool fit)
{
    if (!Doc)
        return;
    TDoc& doc = *Doc;
    PaginateAll(doc);
    TDocView& v = ViewOf(doc);
    if (!fit) {
        TSection* s = doc.Sections && doc.Sections->Count() > 0 ? doc.Sections.At(0) : nullptr;
        const int32_t pw = s ? TwipsToPixelsX(doc, s->PageSetup.Width) : 0;
        const int32_t ph = s ? TwipsToPixelsY(doc, s->PageSetup.Height) : 0;
        bitmap.SetSize(std::max(GetSystemMetrics(SM_CXSCREEN), pw + 20), std::max(GetSystemMetrics(SM_CYSCREEN), ph + 20));
    }
    // The view is the bitmap's from here on: arranging the pages must not
    // take the hidden window's own size back.
    v.WindowLayoutLocked = 1;
    v.ClientSize = {bitmap.Width(), bitmap.Height()};
    if (fit) {
        v.ZoomMode = zmTextWidth;
        // The fit is computed under the same device flag that is on while painting, and the flag
        // is taken off again before the pages are arranged.
        doc.PushFlagOn(dfPaintsToDevice);
        SetZoom(doc, ComputeFitZoom(doc));
        doc.PopFlag();
    } else {
        v.ZoomMode = zmFixed;
        SetZoom(doc, 100);
    }
    ArrangePages(doc);
    doc.PushFlagsOn(dfNoPagination, dfFirstPageOnly);
    doc.PushFlagOn(dfPaintsToDevice);
    if (FontManager) {
        // The font manager remembers a font and the context it was used in. Both are cleared
        // before and after, so nothing cached for another context is used on the bitmap, or the
        // other way round.
        FontManager->CurrentSharedFont = nullptr;
        FontManager->CurrentFontDC = nullptr;
    }
    HDC dc = bitmap.Canvas()->Handle();
    SetStretchBltMode(dc, HALFTONE);
    SetBkMode(dc, TRANSPARENT);
    ++PreviewPainting;
    PaintView(doc, dc);
    --PreviewPainting;
    if (FontManager) {
        FontManager->CurrentSharedFont = nullptr;
        FontManager->CurrentFontDC = nullptr;
    }
    doc.PopFlag();
    // The flags come off in reverse order: first the single dfPaintsToDevice, then the pair pushed
    // together.
    doc.PopFlags(2);
}
