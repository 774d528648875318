#include "commands/RevealActions.h"

#include <memory>

#include "commands/Command.h"
#include "commands/FormatBandHooks.h"
#include "commands/StylePanelCommands.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "resources/CommandIds.h"

namespace {

struct TFragmentDeleter {
    void operator()(TCompoundFragment* f) const { ReleaseCompoundFragment(f); }
};
using TFragment = std::unique_ptr<TCompoundFragment, TFragmentDeleter>;

TFragment FragmentOf(const std::vector<TDocRange>& ranges)
{
    TFragment f(NewCompoundFragment());
    f->SetCount(int(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
        f->GetRange(int(i)) = ranges[i];
    return f;
}

// Only what the dialog changed is applied: a mixed property stays mixed.
bool ChangedChars(const TCharFormat& before, const TCharFormat& after, TCharFormat& change)
{
    SetCharFormatUndefined(change);
    bool any = false;
    for (int k = 0; k < CharPropCount; ++k)
        if (after[k] != before[k]) {
            change[k] = after[k];
            any = true;
        }
    return any;
}

bool EditFont(TDoc& doc, const TCompoundFragment& f)
{
    TCharFormat before;
    GetCommonCharFormat(doc, &f, f.GetRange(0), before);
    before[cpLanguage] = PropUndefined;
    TCharFormat after = before, change;
    const auto show = FormatBandHooks().ShowFontFormatDialog;
    if (!show || !show(after, 0, 9000) || !ChangedChars(before, after, change))
        return false;
    PerformOperation(&doc, TOpFormatCharacters{.Fragment = &f, .Format = &change});
    return true;
}

bool EditParagraphs(TDoc& doc, const TCompoundFragment& f)
{
    TParFormat before;
    GetCommonParFormat(doc, &f, f.GetRange(0), before);
    bool heading = false;
    for (int i = 0; i < f.Count() && !heading; ++i)
        for (int32_t p = f.GetRange(i).Start.Par; p <= f.GetRange(i).End.Par && p < doc.ParCount() && !heading; ++p) {
            const TParFormat& own = doc.Par(p)->Format;
            const int32_t style = IsParAttrUndefined(own, ppStyle) ? 0 : GetParAttr(own, ppStyle);
            heading = doc.StyleList && style < doc.StyleList->Count() && doc.StyleList->Style(style)->IsHeading();
        }
    TParFormat after = before;
    const auto show = FormatBandHooks().ShowParagraphFormatDialog;
    if (!show || !show(after, heading ? 2 : 0, 10000) || SameParFormat(before, after))
        return false;
    TParFormat change;
    SetParFormatUndefined(change);
    for (int k = 0; k < ParPropCount; ++k)
        if (IsParAttrUndefined(before, k) != IsParAttrUndefined(after, k) ||
            GetParAttr(before, k) != GetParAttr(after, k))
            CopyParAttr(change, k, after);
    PerformOperation(&doc, TOpFormatParagraphs{.Fragment = &f, .Format = &change});
    return true;
}

bool EditLanguage(TDoc& doc, const TCompoundFragment& f)
{
    TCharFormat common;
    GetCommonCharFormat(doc, &f, f.GetRange(0), common);
    int32_t language = common[cpLanguage];
    const auto choose = FormatBandHooks().ChooseLanguage;
    if (!choose || !choose(language) || language == common[cpLanguage])
        return false;
    TCharFormat change;
    SetCharFormatUndefined(change);
    change[cpLanguage] = language;
    PerformOperation(&doc, TOpFormatCharacters{.Fragment = &f, .Format = &change});
    return true;
}

// The Style dialog on the fragment, the earlier selection and caret back afterwards.
void ChooseStyle(TDoc& doc, const TCompoundFragment& f)
{
    TFragment before(CloneCompoundFragment(SelectionOf(doc)));
    const TDocPos caret = doc.Caret;
    SelectionOf(doc).AssignRanges(f);
    ExecuteCommand(cmStyle);
    SelectionOf(doc).AssignRanges(*before);
    doc.Caret = caret;
}

} // namespace

bool RunRevealLink(TDoc& doc, int32_t id, int32_t arg, const std::vector<TDocRange>& ranges, TDocPos& moveTo)
{
    moveTo.Par = -1;
    if (id >= raEditStyle && id <= raEditStyleLast) {
        StylePanelEditStyle(doc, cmModifyStyle, arg);
        return true;
    }
    if (id == raDeleteStyle) {
        StylePanelDeleteStyle(doc, arg);
        return true;
    }
    bool font = false, par = false, language = false, move = true;
    switch (id) {
    case raScopeFont: move = false; [[fallthrough]];
    case raFont:
    case raStyleFont:
    case raRangeFont: font = true; break;
    case raScopePar: move = false; [[fallthrough]];
    case raPar:
    case raStylePar:
    case raRangePar: par = true; break;
    case raScopeLanguage:
    case raLanguage:
    case raRangeLanguage:
        language = true;
        move = false;
        break;
    case raChooseStyle:
    case raChooseStyleOfRange: break;
    default: return false;
    }
    if (ranges.empty())
        return true;
    const TFragment f = FragmentOf(ranges);
    if (!font && !par && !language) {
        ChooseStyle(doc, *f);
        return true;
    }
    const bool changed = font ? EditFont(doc, *f) : par ? EditParagraphs(doc, *f) : EditLanguage(doc, *f);
    if (changed && move)
        moveTo = f->GetRange(0).Start;
    return true;
}
