#pragma once
// Small helpers shared by the paragraph, style and list operations.
#include <cstdint>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/Formats.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Editing.h"

namespace editops {

using TLease = std::unique_ptr<TCompoundFragment, decltype(&ReleaseCompoundFragment)>;
inline TLease Lease(TCompoundFragment* f)
{
    return TLease(f, &ReleaseCompoundFragment);
}

inline TDocPos At(int32_t par, int32_t offset)
{
    TDocPos p{};
    SetDocPos(par, offset, p);
    return p;
}

// The character format in effect at a position.
inline TCharFormat CharFormatAt(TDoc& doc, int32_t par, int32_t offset)
{
    TCharFormat f;
    GetCharFormatAtPos(doc, At(par, offset), f);
    return f;
}

// A paragraph's text, without its end mark unless asked for.
inline std::u16string ParText(TDoc& doc, int32_t par, bool withEnd = false)
{
    TPar* p = doc.Par(par);
    const char16_t* t = p->GetText();
    std::u16string s(t, size_t(std::max(withEnd ? p->Length : p->Length - 1, 0)));
    p->ReleaseText();
    return s;
}

// Post actions of a step that leaves the caret and a single selection where they are.
inline void KeepCaretAndSelection(TDoc& doc)
{
    SetPostActionCaret(doc, CaretOf(doc));
    const TCompoundFragment& sel = SelectionRanges(doc);
    if (sel.Count() == 1)
        SetPostActionSelection(doc, sel.GetRange(0).Start, sel.GetRange(0).End);
}

} // namespace editops
