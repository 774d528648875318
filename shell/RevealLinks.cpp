// The reveal report's links that act on the document, given to the panel.
#include "shell/RevealLinks.h"

#include "commands/Command.h"
#include "commands/RevealActions.h"
#include "commands/StyleDialogs.h"
#include "commands/StylePanelCommands.h"
#include "document/DescribeFormat.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Par.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "layout/Caret.h"
#include "layout/FormattingCensus.h"
#include "shell/DocForm.h"
#include "shell/RevealPanel.h"
#include "shell/RevealReport.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"

namespace {

// Collapses the selection to an empty range at the position. A paragraph outside the document
// leaves selection and view alone; the offset is not checked here. Without a form there is nothing
// to scroll.
void MoveCaretTo(TDoc& doc, TDocPos to)
{
    if (to.Par < 0 || to.Par >= doc.ParCount())
        return;
    SelectionOf(doc).SetSingleRange(to.Par, to.Offset, to.Par, to.Offset);
    SelectionChanged(doc);
    if (FormOf(&doc))
        ScrollToCaret(doc, smUpperHalf);
}

} // namespace

bool RevealLinkClick(TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges)
{
    std::vector<TDocRange> target = ranges;
    // Links without ranges of their own stand for the report's scope.
    if (target.empty()) {
        // If no scope can be found, target stays empty and RunRevealLink is still called with it.
        TCompoundFragment scope;
        int kind = 0;
        if (RevealScopeOf(doc, CensusOptions.WholeDocument, kind, scope))
            for (int i = 0; i < scope.Count(); ++i)
                target.push_back(scope.GetRange(i));
    }
    TDocPos moveTo{};
    // False leaves the caret where it was; the caret moves only after RunRevealLink succeeds, to
    // the place it reports.
    if (!RunRevealLink(doc, id, id2, target, moveTo))
        return false;
    MoveCaretTo(doc, moveTo);
    return true;
}

// Gives one side of a comparison the formatting of the other. The parameter from names the side
// that supplies it: with 1, the formats come from index 0 and are applied to the ranges under
// "cmp/2".
bool ApplyComparedFormatting(TDoc& doc, int32_t from, const TRevealLinks& links)
{
    if (from != 1 && from != 2)
        return false;
    const auto it = links.Fragments.find(from == 1 ? u"cmp/2" : u"cmp/1");
    if (it == links.Fragments.end() || it->second.empty())
        return false;
    TCompoundFragment target;
    target.SetCount(int(it->second.size()));
    for (size_t i = 0; i < it->second.size(); ++i)
        target.GetRange(int(i)) = it->second[i];
    // The ranges come from the links, not from the document as it is now, so they are fitted to it
    // before any operation runs.
    if (!ClipFragmentToDocument(doc, target))
        return false;
    TCharFormat chars = links.ComparedChars[from - 1];
    const TParFormat& pars = links.ComparedPars[from - 1];
    const bool anyChars = !IsCharFormatUndefined(chars), anyPars = !IsParFormatUndefined(pars);
    if (!anyChars && !anyPars)
        return false;
    // The operation ids show whether each step really recorded something. With 7 before, 8 after
    // the characters and 9 after the paragraphs, the two are chained. If the character step
    // recorded nothing, the id is still 7 and chaining is skipped, as it would tie the paragraph
    // step to an unrelated earlier operation.
    const uint32_t before = GetLastOperationId(&doc);
    if (anyChars)
        PerformOperation(&doc, TOpFormatCharacters{.Fragment = &target, .Format = &chars});
    if (anyPars) {
        const uint32_t afterChars = GetLastOperationId(&doc);
        PerformOperation(&doc, TOpFormatParagraphs{.Fragment = &target, .Format = &pars});
        if (afterChars != before && GetLastOperationId(&doc) != afterChars)
            ChainLastOperation(&doc);
    }
    MoveCaretTo(doc, target.GetRange(0).Start);
    return true;
}

namespace {

const char16_t* const EditStyleText = u"Click to edit the style's default formatting";

// Prefers the display name. An index outside the list, or a document without a style list, gives
// an empty string.
std::u16string StyleNameOf(TDoc& doc, int32_t index)
{
    TStyle* s = doc.StyleList && index >= 0 && index < doc.StyleList->Count() ? doc.StyleList->Style(index) : nullptr;
    return s ? (s->DisplayName.empty() ? s->Name : s->DisplayName) : std::u16string();
}

// The style index a key names ("style/3"), else the argument.
int32_t StyleOfKey(const std::u16string& key, int32_t id2)
{
    const std::u16string prefix = u"style/";
    if (key.compare(0, prefix.size(), prefix) != 0)
        return id2;
    // Reads digits up to the first other character: "style/12" goes 1, then 12. A bare "style/"
    // gives 0 and not id2.
    int32_t n = 0;
    for (size_t i = prefix.size(); i < key.size() && key[i] >= u'0' && key[i] <= u'9'; ++i)
        n = n * 10 + (key[i] - u'0');
    return n;
}

std::u16string StyleHint(TDoc& doc, int32_t id, int32_t index)
{
    TStyle* s = doc.StyleList && index >= 0 && index < doc.StyleList->Count() ? doc.StyleList->Style(index) : nullptr;
    if (!s)
        return EditStyleText;
    // This link shows the description of the whole style; the others below show only what differs
    // from the defaults.
    if (id == raEditStyle + 1)
        return Format(u"%s\r\r%s.", {DescribeStyle(*s, true), std::u16string(EditStyleText)});
    // What the style and its bases give beyond the program's defaults.
    TCharFormat cf;
    TParFormat pf;
    ResolveStyleFormats(*s, &cf, &pf, rsDifferencesOnly);
    // Properties equal to the defaults are taken out so that the hint lists only real differences.
    // The style reference goes as well, as it is no formatting of its own.
    UndefineEqualCharProps(cf, DefaultCharFormat);
    UndefineEqualParProps(pf, DefaultParFormat);
    SetParAttrUndefined(pf, ppStyle);
    std::string words;
    // The offset from raEditStyle picks the half described: 2 gives characters only, 3 paragraphs
    // only, and other ids both. With nothing to describe, the plain hint is used.
    DescribeFormat(id != raEditStyle + 3 ? &cf : nullptr, id != raEditStyle + 2 ? &pf : nullptr, ", ", words, 0);
    const std::u16string description = zrv::platform::Utf8ToUtf16(words);
    if (description.empty())
        return EditStyleText;
    return Format(u"Default formatting of the \"%s\" style:\r\r%s.\r\r%s.",
                  {StyleNameOf(doc, index), description, std::u16string(EditStyleText)});
}

// For rlShapes the key is ignored and all shapes of the census are returned. Otherwise "shape/17"
// gives the single handle 17, and a key without that prefix gives an empty list.
std::vector<int32_t> ShapesOfLink(TDoc& doc, int32_t id, const std::u16string& key)
{
    if (id == rlShapes)
        return CensusExtrasOf(doc).Shapes;
    const std::u16string prefix = u"shape/";
    if (key.compare(0, prefix.size(), prefix) != 0)
        return {};
    int32_t handle = 0;
    for (size_t i = prefix.size(); i < key.size() && key[i] >= u'0' && key[i] <= u'9'; ++i)
        handle = handle * 10 + (key[i] - u'0');
    return {handle};
}

} // namespace

// Both number ranges include their end values. The id rlShapes gives false, since its targets are
// shape handles and not document ranges.
bool IsRevealSelectLink(int32_t id)
{
    return id == rlFragment || id == rlOccurrence || id == rlStyleGroup || (id >= 1000 && id <= 2000) ||
           (id >= 3000 && id <= 4000);
}

// Fills text and returns true for a known link; for an unknown one it returns false and leaves
// text unchanged.
bool RevealLinkHint(TDoc& doc, int32_t id, int32_t id2, const std::u16string& key,
                    const std::vector<TDocRange>& ranges, std::u16string& text)
{
    // For rlShapes the count comes from the census and not from the link's ranges. No ranges at
    // all gives the singular wording.
    const bool many = (id == rlShapes ? CensusExtrasOf(doc).Shapes.size() : ranges.size()) > 1;
    if ((id >= 1000 && id <= 2000) || (id >= 3000 && id <= 4000) || id == rlShapes || id == rlShape) {
        text = many ? u"Click to select objects in the document" : u"Click to select object in the document";
        return true;
    }
    if (id >= raEditStyle && id <= raEditStyleLast) {
        text = StyleHint(doc, id, id2);
        return true;
    }
    switch (id) {
    case raDeleteStyle: text = u"Click to delete the style"; return true;
    case raChooseStyle:
    case raChooseStyleOfRange: text = u"Click to choose a different style"; return true;
    case rlFragment:
        text = many ? u"Click to select fragments in the document" : u"Click to select fragment in the document";
        return true;
    case raScopeFont: text = u"Click to change the font format"; return true;
    case raFont:
        text = many ? u"Click to change the font format of the fragments" : u"Click to change the font format of the fragment";
        return true;
    case raStyleFont:
        // A style named in the key takes precedence over id2.
        text = Format(u"Click to change the font format of the \"%s\" paragraphs", {StyleNameOf(doc, StyleOfKey(key, id2))});
        return true;
    case raRemoveDirectChars:
    case raRemoveDirectPars:
    case raRangeRemoveDirectChars:
    case raRangeRemoveDirectPars: text = u"Click to remove direct formatting"; return true;
    case raCharsIntoStyle:
    case raParsIntoStyle: {
        // The style named is that of the first range's paragraph, even if later ranges use others.
        // Without ranges, or when that paragraph is outside the document, style 0 is named.
        const int32_t par = ranges.empty() ? -1 : ranges.front().Start.Par;
        const int32_t style = par >= 0 && par < doc.ParCount() ? GetParAttr(doc.Par(par)->Format, ppStyle) : 0;
        text = Format(u"Click to include this direct formatting into the default formatting of the \"%s\" style",
                      {StyleNameOf(doc, style)});
        return true;
    }
    case raScopePar: text = u"Click to change the paragraph format"; return true;
    case raPar:
        text = many ? u"Click to change the paragraph format of the fragments"
                    : u"Click to change the paragraph format of the fragment";
        return true;
    case raStylePar:
        text = Format(u"Click to change the paragraph format of the \"%s\" paragraphs",
                      {StyleNameOf(doc, StyleOfKey(key, id2))});
        return true;
    case rlListClosed: text = u"Click to expand fragments"; return true;
    case rlListOpen: text = u"Click to collapse fragments"; return true;
    case rlOccurrence: text = u"Click to select fragment in the document"; return true;
    case raRangeFont: text = u"Click to change the font format of the fragment"; return true;
    case raRangePar: text = u"Click to change the paragraph format of the fragment"; return true;
    case rlStyleGroup:
        text = Format(u"Click to select the \"%s\" paragraphs", {StyleNameOf(doc, StyleOfKey(key, id2))});
        return true;
    case raScopeLanguage: text = u"Click to change language"; return true;
    case raLanguage:
        text = many ? u"Click to change language of the fragments" : u"Click to change language of the fragment";
        return true;
    case raRangeLanguage: text = u"Click to change language of the fragment"; return true;
    default: return false;
    }
}

void SelectRevealShapes(TDoc& doc, int32_t id, const std::u16string& key)
{
    const std::vector<int32_t> shapes = ShapesOfLink(doc, id, key);
    // Leaves before CancelSelection, so a link without shapes does not disturb the present
    // selection.
    if (shapes.empty())
        return;
    CancelSelection(doc, 0);
    // A reference to the document's own slot, so a list made here stays with the document and is
    // reused next time.
    TList*& list = doc.SelectionLists[slSelectedShapes];
    if (!list)
        list = new TList;
    // Removes the shapes of an earlier selection, which would otherwise be selected along with the
    // new ones.
    list->Clear();
    for (int32_t handle : shapes)
        list->Add(handle);
    // The command is passed no shapes, so the list has to be complete before it runs.
    ExecuteCommand(cmSelectPicture);
}

void InstallRevealLinks()
{
    // The click position is dropped, as RevealLinkClick works from the ids and ranges alone.
    RevealPanelHooks().LinkClick = [](TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges,
                                      POINT) { return RevealLinkClick(doc, id, id2, ranges); };
    RevealPanelHooks().DeleteStyles = DeleteStylesByName;
}
