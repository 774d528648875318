#include "editing/RtfViewHooks.h"

#include "document/Doc.h"
#include "document/DocProps.h"
#include "formats/native/RTFWriter.h"
#include "layout/ViewState.h"

int32_t RtfViewZoom(TDoc* doc)
{
    if (doc->View && ViewOf(*doc).PrintPreview) return ViewOf(*doc).NormalZoom;
    return doc->Zoom;
}

int32_t RtfViewZoomMode(TDoc* doc)
{
    // A document that was never shown keeps the mode it was read with.
    if (!doc->View) return DocPropsOf(*doc).ZoomMode;
    const TDocView& v = ViewOf(*doc);
    return v.PrintPreview ? v.NormalZoomMode : v.ZoomMode;
}

void InstallRtfWriterViewHooks()
{
    RtfWriterHooks.Zoom = RtfViewZoom;
    RtfWriterHooks.ZoomMode = RtfViewZoomMode;
}
