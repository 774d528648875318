/*
 * Clones a bullet's picture shape into another document by handle and, for the caret paragraph,
 * wraps such a clone in a windowless document where it is plain inline content. The same clone
 * routine is stored in NumberingServices, so the numbering code can reach it once the install call
 * has run.
 */
#include "editing/PictureBullets.h"

#include "document/Doc.h"
#include "document/Formats.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "editing/Editing.h"
#include "editing/ShapeOps.h"
#include "formats/native/DocIO.h"

int32_t CopyPictureBullet(int32_t handle, TDoc& doc)
{
    const TShape* source = ShapeOfHandle(handle);
    if (!source)
        return 0;
    TShape* copy = CopyShapeInto(doc, *source);
    copy->Flags |= shPictureBullet;
    copy->Rect = source->Rect;
    copy->Requested = source->Requested;
    return copy->Handle;
}

TDoc* NewBulletPictureScratch(TDoc& doc)
{
    const TListLevel* level = ListLevelOfParagraph(doc, doc.Par(CaretOf(doc).Par));
    if (!level || !ShapeOfHandle(level->PictureBullet))
        return nullptr;
    TDoc* scratch = NewDocWithoutForm();
    scratch->InitNewDocument();
    scratch->IsDaridoZoda = false;
    const int32_t copy = CopyPictureBullet(level->PictureBullet, *scratch);
    TShape* shape = ShapeOfHandle(copy);
    // Ownership passes to the caller only on success, so a copy whose handle finds no shape frees
    // the document here.
    if (!shape) {
        delete scratch;
        return nullptr;
    }
    // An ordinary inline picture there, no longer a bullet.
    shape->Flags &= uint8_t(~shPictureBullet);
    TPar* par = scratch->Par(0);
    TMemory content;
    AppendFormatCode(content, icObject, copy);
    // What the new paragraph already holds follows the picture code, so its end stays last.
    content.AddData(par->Content.Data(), par->Content.Length());
    par->Content.SetData(content.Data(), content.Length());
    par->ContentChanged();
    par->Normalize();
    return scratch;
}

void InstallPictureBullets() { NumberingServices.CopyPictureBullet = CopyPictureBullet; }
