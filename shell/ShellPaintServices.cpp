// What line painting asks of the document's selection and fields.
#include "shell/ShellServices.h"

#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "foundation/Lists.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"

void InstallShellPaintServices()
{
    LinePaintServices.AddToSelectionRegion = AddToSelectionRegion;
    LinePaintServices.CollectFields = [](TDoc& doc, int32_t par, int32_t first, int32_t last, std::vector<TField*>& out) {
        if (par < 0 || par >= doc.ParCount() || last <= first)
            return;
        TDocRange range{};
        SetDocRange(par, first, par, last, range);
        TList found;
        CollectFieldsInRange(doc, nullptr, range, found, 255, mkField);
        for (int i = 0; i < found.Count(); ++i)
            out.push_back(found.Obj<TField>(i));
    };
    // The selected picture is the one character the single selection holds.
    LinePaintServices.IsPictureSelected = [](TDoc& doc, int32_t par, int32_t charIndex) {
        if (!IsPictureSelected(doc))
            return false;
        const TDocPos& start = SelectionOf(doc).GetRange(0).Start;
        return start.Par == par && start.Offset == charIndex;
    };
}

