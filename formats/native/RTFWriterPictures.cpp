// RTF writer: pictures and floating shapes.
#include "document/Doc.h"
#include "formats/native/DocSaver.h"
#include "formats/native/RTFWriter.h"
#include "formats/native/RTFWriterState.h"
#include "foundation/Lists.h"

void RtfWritePicture(TRtfWriteState& w, int32_t shape)
{
    (void)w;
    (void)shape;
}

void RtfWriteShape(TRtfWriteState& w, int32_t shape, int32_t anchorPar)
{
    (void)w;
    (void)shape;
    (void)anchorPar;
}

void RtfWriteInlineObject(TRtfWriteState& w, int32_t shape) { RtfWritePicture(w, shape); }

void RtfWriteShapesOnly(TRtfWriteState& w)
{
    w.Word(kw_shpsel);
    w.Raw("\\\r");
}
