#include "shell/ViewSettings.h"

#include "document/Doc.h"
#include "document/DocProps.h"
#include "formats/native/DocIO.h"
#include "layout/ViewState.h"

namespace {

// The view's values while a save writes the stored ones (saves do not nest).
struct TShownView {
    TDoc* Doc = nullptr;
    int32_t Zoom = 100;
    int32_t ZoomMode = 0;
};
TShownView g_shown;

}

void StoreViewSettings(TDoc* doc)
{
    TDocProps& props = DocPropsOf(*doc);
    g_shown = {doc, doc->Zoom, props.ZoomMode};
    if (!doc->View)
        return;
    const TDocView& v = ViewOf(*doc);
    doc->Zoom = v.PrintPreview ? v.NormalZoom : doc->Zoom;
    props.ZoomMode = v.PrintPreview ? v.NormalZoomMode : v.ZoomMode;
}

void RestoreViewSettings(TDoc* doc)
{
    if (g_shown.Doc != doc)
        return;
    doc->Zoom = g_shown.Zoom;
    // The view holds the mode; the stored one goes back to the program's default.
    DocPropsOf(*doc).ZoomMode = doc->View ? 0 : g_shown.ZoomMode;
    g_shown = TShownView();
}

void InstallViewSettings()
{
    DocIOHooks.StoreViewSettings = StoreViewSettings;
    DocIOHooks.RestoreViewSettings = RestoreViewSettings;
}
