#include <gtest/gtest.h>

#include <memory>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "editing/RtfViewHooks.h"
#include "formats/native/RTFWriter.h"
#include "layout/ViewState.h"

namespace {

TEST(RtfViewHooks, ZoomAndModeComeFromTheViewOutsidePreview)
{
    std::unique_ptr<TDoc> doc(NewDocWithoutForm());
    doc->Zoom = 150;
    DocPropsOf(*doc).ZoomMode = zmWholePage;
    // A document never shown keeps what it was read with.
    EXPECT_EQ(RtfViewZoom(doc.get()), 150);
    EXPECT_EQ(RtfViewZoomMode(doc.get()), zmWholePage);

    TDocView& v = ViewOf(*doc);
    v.ZoomMode = zmPageWidth;
    EXPECT_EQ(RtfViewZoomMode(doc.get()), zmPageWidth);

    // Print preview's zoom is its own; the document's is the one kept for after it.
    v.PrintPreview = 1;
    v.NormalZoom = 80;
    v.NormalZoomMode = zmTextWidth;
    EXPECT_EQ(RtfViewZoom(doc.get()), 80);
    EXPECT_EQ(RtfViewZoomMode(doc.get()), zmTextWidth);

    const TRtfWriterHooks saved = RtfWriterHooks;
    InstallRtfWriterViewHooks();
    EXPECT_EQ(RtfWriterHooks.Zoom, &RtfViewZoom);
    EXPECT_EQ(RtfWriterHooks.ZoomMode, &RtfViewZoomMode);
    RtfWriterHooks = saved;
}

}
