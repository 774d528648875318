#pragma once
// A walk over the field markers of one paragraph.
#include <cstdint>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"

// Calls visit(code, character offset, field) for each field marker of
// paragraph p, in order.
template <class F>
void ForEachMarkerIn(TDoc& doc, int32_t p, F&& visit)
{
    TPar* par = doc.Par(p);
    par->Normalize();
    if (!(par->Flags & pfMarkers))
        return;
    int32_t chars = 0;
    for (const TContentItem& item : par->Items()) {
        if (!item.IsCode() || TPar::IsCharCode(item.Code())) {
            ++chars;
            continue;
        }
        if (!TPar::IsMarkerCode(item.Code()))
            continue;
        if (TField* f = FieldOfHandle(item.Arg()))
            visit(item.Code(), chars, f);
    }
}
