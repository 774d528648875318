/*
 * Binds menu items to commands, refreshes their look before display and rebuilds the lists that
 * change at run time. An item's Tag is its command id: binding gives leaf items a shared click
 * handler that passes the Tag to the command manager, and each refresh recomputes enabled,
 * visible, checked and caption from the manager, the options and the target document. Favorites,
 * recent documents and open windows stand between hidden marker items; a StateFlags bit marks such
 * a list as stale, and its update function takes the bit, clears between the markers and refills.
 * Entries of the first two lists carry zero or negative tags, which the refresh passes over.
 */
#include "commands/Menus.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <unicode/uchar.h>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/MenuPictures.h"
#include "commands/ObjectBand.h"
#include "commands/ReferenceOptions.h"
#include "dialogs/FieldKinds.h"
#include "document/Doc.h"
#include "document/Formats.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/TableSelection.h"
#include "editing/Fields.h"
#include "editing/Notes.h"
#include "commands/EditBand.h"
#include "foundation/ColorModes.h"
#include "foundation/Languages.h"
#include "foundation/Constants.h"
#include "foundation/Folders.h"
#include "foundation/MenuRes.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "platform/AccessKeys.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "proofing/Spellcheck.h"
#include "resources/CommandIds.h"

namespace {

constexpr int SoundOpened = 2020;

// Climbs the parent links to the item that has none. ExecuteMenuItem looks this root up in
// PopupRoots, where BindMenu stores the roots of pop-up menus. Null gives null.
const TMenuItem* RootOf(const TMenuItem* item)
{
    while (item && item->Parent())
        item = item->Parent();
    return item;
}

// A caption keeps its key text after a tab, so "Open\tCtrl+O" gives "Open". Without a tab the
// caption comes back whole.
std::u16string CutAtTab(const std::u16string& caption)
{
    const size_t tab = caption.find(u'\t');
    return tab == std::u16string::npos ? caption : caption.substr(0, tab);
}

// Appends the key text of the command after a tab, or nothing when the command has none. The
// caption must not hold a key text already, or it would end up with two; BindMenuItems cuts it at
// the tab first for this reason.
std::u16string WithKey(const std::u16string& caption, int32_t id)
{
    const std::u16string key = GetCommandHotKeyText(id);
    return key.empty() ? caption : caption + u"\t" + key;
}

// Both kinds of slash end a folder part. "a/b.rtf" gives "b.rtf", and a path that ends in a slash
// gives an empty string.
std::u16string FileNameOfPath(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// A path shortened with an ellipsis folder part to the menus' path width.
std::u16string ShortenForMenu(const std::u16string& path)
{
    // The DC serves only to measure text. The width function holds on to it, so it may be deleted
    // only once EllipsizePath has returned.
    HDC dc = CreateCompatibleDC(nullptr);
    const TTextWidth width = [dc](std::u16string_view text) {
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
        return int(size.cx);
    };
    std::u16string out = EllipsizePath(path, width, PathMenuWidth(), false);
    DeleteDC(dc);
    return out;
}

char16_t Upper(char16_t c) { return char16_t(u_toupper(c)); }

// The item is made without an owner; each caller hands it to a parent through Add or Insert.
TMenuItem* NewItem(const std::u16string& caption, int32_t tag)
{
    auto* item = new TMenuItem(nullptr);
    item->Caption = caption;
    item->Tag = tag;
    return item;
}

// Looks at direct children only and returns the first match, or -1. ClearList relies on the -1 to
// tell that a marker is absent.
int IndexOfTag(TMenuItem* parent, int32_t tag)
{
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Items(i)->Tag == tag)
            return i;
    return -1;
}

// Every submenu of the tree that holds the marker.
void CollectMarkerParents(TMenuItem* root, int32_t marker, std::vector<TMenuItem*>& out)
{
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* child = root->Items(i);
        if (child->Tag == marker)
            out.push_back(root);
        CollectMarkerParents(child, marker, out);
    }
}

// Frees what stands between the start marker and its end marker. Before the
// first build there is no end marker, and what follows the start marker is the
// resource's own items, which stay.
int ClearList(TMenuItem* parent, int32_t start, int32_t end)
{
    const int at = IndexOfTag(parent, start);
    if (at < 0)
        return -1;
    // Deletes downwards so that the indexes still to be visited stay valid, and takes the end
    // marker too, so EndList has to put in a new one. With the start at 3 and the end at 7, items
    // 7, 6, 5 and 4 go and 3 is returned. A missing end marker gives -1 and the loop does not run.
    for (int last = IndexOfTag(parent, end); last > at; --last)
        delete parent->Items(last);
    return at;
}

bool IsLineItem(const TMenuItem* item) { return item->Caption == u"-"; }

int32_t DefaultNewDocumentFormat();

void UpdateItem(TMenuItem* item, bool mainMenu);

// Refreshes everything below parent, but not parent itself. Children are handled before the item
// that holds them.
void UpdateTree(TMenuItem* parent, bool mainMenu)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        UpdateTree(item, mainMenu);
        UpdateItem(item, mainMenu);
    }
}

// Without a command manager a command counts as unavailable, and in Checked as unchecked.
bool Available(int32_t id) { return GetCommandManager() && IsCommandEnabled(id); }

bool Checked(int32_t id) { return GetCommandManager() && GetCommandState(id) == csChecked; }

// The caption of a context-menu section's header: what the section acts
// on, counted.
std::u16string SectionHeaderCaption(TDoc& doc, int32_t id)
{
    // Zero also takes the singular form, so 0 and 1 read "&Footnote" while 3 reads "&Footnotes
    // (3)".
    auto counted = [](const char16_t* one, const char16_t* several, int32_t n) {
        return n <= 1 ? std::u16string(one) : Format(several, {n});
    };
    auto objects = [&doc](TSelectionObjectList which) { return int32_t(SelectionObjects(doc, which).Count()); };
    switch (id) {
    case cmPicturesMenu:
    case cmHorizontalLinesMenu: {
        // Pictures and horizontal rules arrive in one list, so the rules are counted and
        // subtracted. Five handles with two rules among them read "Horizontal Lines (2)" in one
        // header and "Pictures (3)" in the other.
        TList handles;
        CollectSelectedShapes(doc, &handles, nullptr, 1);
        int32_t rules = 0;
        for (int i = 0; i < handles.Count(); ++i)
            if (const TShape* s = ShapeOfHandle(int32_t(handles.Int(i))); s && s->IsHorizontalRule())
                ++rules;
        if (id == cmHorizontalLinesMenu)
            return counted(u"Horizon&tal Line", u"Horizon&tal Lines (%d)", rules);
        return counted(u"Pic&ture", u"Pic&tures (%d)", int32_t(handles.Count()) - rules);
    }
    case cmDropCapsMenu: return counted(u"Drop Cap", u"Drop Caps (%d)", objects(soDropCaps));
    case cmBulletedListMenu:
    case cmNumberedListMenu: {
        // An undefined list attribute is treated like no list, which leads to the plain caption
        // without "Outline".
        const TAutoList* list = IsParAttrUndefined(doc.CurParFormat, ppList) ? nullptr
                                                                             : ListOfHandle(GetParAttr(doc.CurParFormat, ppList));
        const bool outline = list && list->Kind() == 2;
        if (id == cmBulletedListMenu)
            return outline ? u"Bulleted Outline &List" : u"Bulleted &List";
        return outline ? u"Numbered Outline &List" : u"Numbered &List";
    }
    case cmFieldsMenu: {
        const TList& fields = SelectionObjects(doc, soTyped);
        if (fields.Count() == 0)
            return u"&Field";
        // The first field alone gives the name, even when several are selected; the count at the
        // end covers all of them. For the four reference types the target parsed from the field
        // text is added in quotes.
        const TField* f = fields.Obj<TField>(0);
        std::u16string name = FieldKeyword(f->FieldType);
        if (f->FieldType == ftStyleRef || f->FieldType == ftRef || f->FieldType == ftPageRef || f->FieldType == ftNoteRef) {
            std::u16string target;
            if (f->FieldType == ftNoteRef)
                ParseNoteRefInstruction(f->Text, nullptr, nullptr, target);
            else
                ParseRefInstruction(f->Text, nullptr, nullptr, target);
            if (!target.empty())
                name = Format(u"%s - \"%s\"", {name, target});
        }
        // Escaping comes after the target has been joined on, because an ampersand in the target
        // would otherwise turn into an access key mark.
        name = EscapeAmpersands(name);
        if (fields.Count() == 1)
            return Format(u"&Field (%s)", {name});
        return Format(u"&Fields (%s) (%d)", {name, int32_t(fields.Count())});
    }
    case cmHyperlinksMenu: return counted(u"&Hyperlink", u"&Hyperlinks (%d)", objects(soHyperlinks));
    case cmFootnotesMenu: return counted(u"&Footnote", u"&Footnotes (%d)", objects(soFootnotes));
    case cmEndnotesMenu: return counted(u"&Endnote", u"&Endnotes (%d)", objects(soEndnotes));
    case cmNotesMenu: return Format(u"&Footnotes (%d) && Endnotes (%d)", {objects(soFootnotes), objects(soEndnotes)});
    case cmHeadingsMenu: return counted(u"Heading", u"Headings (%d)", objects(soOutlinePars));
    default: return {};
    }
}

// Works on local copies of the item's state, lets the switch adjust them and writes them back at
// the end. Items with a tag of zero or less, such as separators and the entries of the favorites
// and recent lists, are left as they were built; list markers are forced to stay hidden.
void UpdateItem(TMenuItem* item, bool mainMenu)
{
    const int32_t id = int32_t(item->Tag);
    if (id <= 0 || IsListMarker(id)) {
        if (IsListMarker(id))
            item->Visible = false;
        return;
    }
    // Ids that stand for separators or plain headers keep their look.
    if (id == 151200 || id == 151201)
        return;
    // Must come before the switch, since several cases derive visibility, caption or default state
    // from item->Enabled.
    item->Enabled = Available(id);
    // The copies start from the current state, so whatever no case below sets is kept, for
    // instance a caption made during binding.
    bool visible = item->Visible, checked = item->Checked;
    std::u16string caption = item->Caption;
    TDoc* doc = GetCommandTargetDoc();
    // Commands whose check mark mirrors the command state, together with the ranges tested below.
    // An id in neither keeps the mark it has unless its own case sets one.
    static const std::set<int32_t> CheckIds = {
        cmReadOnlyDocument, cmPrintPreview, cmClosePrintPreview, cmSpellcheckAsYouType, cmUnderlineMisspellings,
        cmAutoCorrectUserFirst, cmAutoCorrectUserBold, cmAutoCorrectChangeAllAdds, cmToggleAutomaticHyphenation,
        cmSelectedReadOnly, cmDaridoZodaCollects, cmCollectPlainText,
        cmFindPanelInsteadOfDialog, cmSortBookmarksByName, cmSortBookmarksByLocation,
        cmSortIndexEntriesAlphabetically, cmSortIndexEntriesByLocation, cmSpecialSymbols, cmPageMarginBorders,
        cmDocBarExtensions, cmDocBarSortButtons, cmStatusBarMaximumWidth, cmVederadUvuva, cmHoverPreviews,
        cmFullScreen, cmHeaderFooter, cmShowDocumentText, cmSameAsPrevious, cmShowWhiteSpace, cmSpotlight, cmSplit,
        cmEditWrapPoints, cmMoveWithText, cmFixedOnPage, cmGridlines};
    // Both ends are included. The ranges rest on the numeric order of the command ids, so a new id
    // placed inside one of them takes on its behavior.
    auto inRange = [id](int32_t a, int32_t b) { return id >= a && id <= b; };
    if (CheckIds.count(id) || inRange(cmMouseToolOff, cmFormatPicker) ||
        inRange(cmCompactButtonSpacing, cmShowPreviews) || inRange(cmAutoBulletAsterisk, cmAutoBulletSymbolFont) ||
        inRange(cmFindWholeWords, cmFindWildcards) ||
        inRange(cmInstancesExactMatch, cmInstancesHoverPreviews) || inRange(cmHideToolbars, cmAutohideToolbars) ||
        inRange(cmToolBandsTop, cmClassicToolbars) || inRange(cmDocBarEmbedded, cmDocBarPosition5) || inRange(6170, 6190) ||
        inRange(6420, 6479) || inRange(cmBoardLeft, cmBoardBothSides) || inRange(cmDocMapLevels0, cmDocMapLevels8) ||
        inRange(cmDraftView, cmDraftViewWrapToWindow) || inRange(cmSplitHorizontal, cmFollowLinksIntoNextPane) ||
        inRange(cmLightColorMode, cmCustomColorMode) || inRange(cmBullets, cmOutlineList))
        checked = Checked(id);
    else if (inRange(cmSectionBreakContinuous, cmSectionBreakOddPage) ||
             inRange(cmCellAlignTopLeft, cmCellAlignBottomRight))
        checked = ObjectMenuItemChecked(id);
    switch (id) {
    case cmHighlightInstances:
        checked = Checked(id);
        item->Default = true;
        break;
    case cmHorizontalRuler:
    case cmVerticalRuler:
    case cmHorizontalScrollbar:
    case cmVerticalScrollbar:
    case cmDocumentBar:
    case cmStatusBar:
        // In pop-up menus these read as Hide commands.
        checked = mainMenu && Checked(id);
        break;
    case cmDocBarVerticalButtons:
    case cmDocBarCenteredButtons:
    case cmDocBarMaximumWidth:
        checked = Checked(id);
        visible = item->Enabled;
        break;
    case cmAutoColorMode:
        checked = Checked(id);
        visible = AutoColorModeOffered();
        break;
    case cmInstallPortable:
        caption = zrv::platform::Utf8ToUtf16(PortableInstallCaptions[IsPortable() ? 1 : 0]);
        break;
    case cmThesaurus:
    case cmWithThesaurus: visible = Available(cmThesaurus); break;
    case cmAutoBulletCaption:
    case cmInsertClip: item->Default = true; break;
    // The caption names the paste command that would be chosen at this moment, while the key text
    // remains that of cmPaste.
    case cmPaste: caption = WithKey(GetPasteCommandCaption(ChoosePasteCommand()), cmPaste); break;
    case cmToggleOverwrite: checked = !GetCommandManager()->InsertModeOverwrite; break;
    case cmUndo:
    case cmRedo: {
        caption = id == cmUndo ? u"&Undo" : u"&Redo";
        const std::u16string step = GetUndoRedoStepName(id);
        // The step name is added only while the command is enabled. A step called "Typing" turns
        // "&Undo" into "&Undo Typing", and the key text is joined on last so that it stays behind
        // the tab.
        if (item->Enabled && !step.empty())
            caption += u" " + EscapeAmpersands(step);
        caption = WithKey(caption, id);
        break;
    }
    case cmConvertToFootnote: case cmConvertToEndnote: case cmDeleteFootnote: case cmDeleteEndnote:
    case cmSelectFootnoteReference: case cmSelectEndnoteReference: case cmSelectFootnote: case cmSelectEndnote:
        if (doc) {
            // The first form for one note; converting to footnotes counts the endnotes, to endnotes the footnotes.
            static const std::map<int32_t, std::pair<int, const char16_t*>> Captions = {
                {cmConvertToFootnote, {2, u"&Convert To Footnote"}},
                {cmConvertToEndnote, {1, u"&Convert To Endnote"}},
                {cmDeleteFootnote, {1, u"&Delete Footnote"}},
                {cmDeleteEndnote, {2, u"&Delete Endnote"}},
                {cmSelectFootnoteReference, {1, u"&Select Footnote Reference"}},
                {cmSelectEndnoteReference, {2, u"&Select Endnote Reference"}},
                {cmSelectFootnote, {1, u"Se&lect Footnote"}},
                {cmSelectEndnote, {2, u"Selec&t Endnote"}}};
            // The map has an entry for each of the eight ids of this case, so at() finds one. A
            // ninth case label needs a map entry as well, or at() throws.
            const auto& [kinds, one] = Captions.at(id);
            caption = one;
            // The plural is made by adding an "s" to the end, so the key text may only be appended
            // afterwards. With no note at all the singular form stays.
            if (SelectedNoteBodies(*doc, kinds).size() > 1)
                caption += u"s";
            caption = WithKey(caption, id);
        }
        break;
    case cmSwitchFootnoteAndReference:
    case cmSwitchEndnoteAndReference:
        if (doc) {
            const bool footnote = id == cmSwitchFootnoteAndReference;
            const bool inNote = doc->StoryOfParagraph(doc->Caret.Par) == (footnote ? stFootnotes : stEndnotes);
            // The first index is 1 for footnotes, the second is 1 when the caret stands inside a
            // note of that kind. With the caret in a footnote, the footnote command therefore
            // reads "&Go To Footnote Reference", the way back to the text.
            static const char16_t* const Captions[2][2] = {{u"&Go To Endnote", u"&Go To Endnote Reference"},
                                                           {u"&Go To Footnote", u"&Go To Footnote Reference"}};
            caption = WithKey(Captions[footnote][inNote], id);
        }
        break;
    case cmNoSpellchecker:
        if (const TSpellcheckManager* m = SpellcheckManagerIfAny(); m && caption.find(u"%s") != std::u16string::npos)
            caption = Format(caption, {EscapeAmpersands(GetLanguageName(m->CaretLanguage))});
        break;
    case cmClearIgnoredWords: {
        const TSpellcheckManager* m = SpellcheckManagerIfAny();
        const TSpellchecker* sc = m ? m->CaretSpellchecker : nullptr;
        visible = sc && sc->Ignore && sc->Ignore->Words.Count() > 0;
        break;
    }
    case cmDaridoZoda: caption = Checked(id) ? u"&Hide" : u"&Show"; break;
    case cmCustomizeDocBarToolbars:
    case cmDocBarToolbarsSeparator: visible = LiveOptions().View->DocBar[1] == 0; break;
    case cmPictureFormat: item->Default = !mainMenu && item->Enabled; break;
    // Here and in the section break menus one command's availability decides whether the item is
    // shown.
    case cmReduceQualityMenu: visible = Available(cmReduceTo2Colors); break;
    case cmSectionBreakMenu1:
    case cmSectionBreakMenu2: visible = Available(cmSectionBreakContinuous); break;
    case cmDeleteCells:
        if (doc) {
            static const char16_t* const Captions[4] = {u"Delete Cells...", u"Delete Columns", u"Delete Rows",
                                                        u"Delete Table"};
            const uint8_t kind = GetTableSelectionKind(*doc);
            // A selection kind above 3 has no caption of its own and falls back to "Delete
            // Cells...".
            caption = Captions[kind <= 3 ? kind : 0];
        }
        break;
    case cmViewSideBySide: {
        const std::vector<TDoc*> open = CommandHooks().OpenDocuments();
        if (Checked(id))
            caption = u"Close Side by Side";
        else if (open.size() == 2 && doc) {
            // The other document can be named only when exactly two are open and there is a target
            // document. In the remaining cases the caption ends in dots.
            TDoc* other = open[0] == doc ? open[1] : open[0];
            caption = Format(u"View Side by Side With \"%s\"", {EscapeAmpersands(FileNameOfPath(other->GetDisplayFileName()))});
        } else {
            caption = u"View Side by Side With ...";
        }
        caption = WithKey(CutAtTab(caption), id);
        break;
    }
    case cmRemoveObsoleteRecent:
    case cmRemoveObsoleteInserted:
    case cmRemoveObsoleteFolders:
        // The bits in FlagsDOff work in reverse: a set bit hides these items.
        visible = !(LiveOptions().General->FlagsDOff & dofRemoveObsoleteHistory);
        break;
    case cmRemoveObsoletePictures:
    case cmRemoveAllPictures:
    case cmInsertedPicturesMenu1:
    case cmInsertedPicturesMenu2: {
        const TOptionsHolder* o = GetOptionsHolder();
        // All four items need a non-empty list of inserted pictures; the one for obsolete pictures
        // also needs its bit in FlagsDOff to be clear.
        visible = o && o->InsertPics && o->InsertPics->Count() > 0 &&
                  (id != cmRemoveObsoletePictures || !(LiveOptions().General->FlagsDOff & dofRemoveObsoleteHistory));
        break;
    }
    case cmPreviousBookmark:
    case cmNextBookmark: visible = doc && !GetBookmarkNames(*doc).empty(); break;
    case cmClearSearchHistory: visible = LiveOptions().General && LiveOptions().General->Histories > 0; break;
    case cmUpdateCurrentField:
    case cmEditCurrentField: {
        const std::vector<TField*> fields = doc ? CurrentFields(*doc) : std::vector<TField*>();
        // The first of the current fields decides for both commands. Without a document or a
        // current field the type is -1.
        const int type = fields.empty() ? -1 : fields.front()->FieldType;
        visible = id == cmUpdateCurrentField ? UpdatableFieldTypes().Has(type) : HasFieldDialogEntry(type);
        break;
    }
    case cmClearLanguageHistory:
    case cmWithLanguageHistory1:
    case cmWithLanguageHistory2: visible = !GetLangManager().History.empty(); break;
    case cmAddRemoveSpacingBefore:
    case cmAddRemoveSpacingAfter:
    case cmAddRemoveSpacingBeforeAfter:
        if (doc) {
            auto spacing = [doc](int prop) {
                // An undefined spacing becomes -1, which can't be taken for the 240 tested below,
                // so such a paragraph format is offered "Add".
                return IsParAttrUndefined(doc->CurParFormat, prop) ? -1 : GetParAttr(doc->CurParFormat, prop);
            };
            const int32_t before = spacing(ppSpaceBefore), after = spacing(ppSpaceAfter);
            if (id == cmAddRemoveSpacingBefore)
                caption = before == 240 ? u"Remove Spacing &Before" : u"Add Spacing &Before";
            else if (id == cmAddRemoveSpacingAfter)
                caption = after == 240 ? u"Remove Spacing &After" : u"Add Spacing &After";
            else {
                // The combined command is hidden when exactly one side is 240, as neither "Add"
                // nor "Remove" would fit both. 240 and 240 reads "Remove", 0 and 100 reads "Add",
                // and 240 and 0 hides the item.
                visible = before == after || (before != 240 && after != 240);
                caption = before == 240 && after == 240 ? u"Remove &Spacing Before && After"
                                                        : u"Add &Spacing Before && After";
            }
            caption = WithKey(caption, id);
        }
        break;
    case cmPicturesMenu: case cmHorizontalLinesMenu: case cmDropCapsMenu: case cmBulletedListMenu: case cmNumberedListMenu: case cmFieldsMenu:
    case cmHyperlinksMenu: case cmFootnotesMenu: case cmEndnotesMenu: case cmNotesMenu: case cmHeadingsMenu:
        if (doc)
            caption = SectionHeaderCaption(*doc, id);
        break;
    case cmSelectedDocumentsMenu: {
        const std::vector<TDoc*> selected =
            CommandHooks().SelectedDocuments();
        // The header appears only from two selected documents upwards.
        visible = selected.size() > 1;
        caption = Format(u"Se&lected Documents (%d)", {int32_t(selected.size())});
        break;
    }
    default:
        // Outside the main menu the item of the default format is marked as default. This needs
        // the ids of the new-document commands to follow cmNewRtfDocument in the order of
        // DefaultNewDocumentFormat's names: "DOCX" is number 2, so the id is cmNewRtfDocument + 2.
        if (inRange(1000, 1099))
            item->Default = !mainMenu && id == cmNewRtfDocument + DefaultNewDocumentFormat();
        else if (inRange(cmPasteAsNewRows, cmPasteAsCellContents)) {
            // Of the special paste commands only the usable ones are shown, and the default mark
            // goes to the one that cmPaste would choose.
            visible = item->Enabled;
            item->Default = id == ChoosePasteCommand();
        } else if (inRange(cmReduceTo2Colors, cmReduceTo256Colors) || id == cmResetWrapPoints || id == cmDocBarVerticalButtons)
            visible = item->Enabled;
        break;
    }
    item->Visible = visible;
    item->Checked = checked;
    item->Caption = caption;
}

// The format code of the default new-document format name.
int32_t DefaultNewDocumentFormat()
{
    // The position in this array is added to a command id in UpdateItem, so the order matters, and
    // the loop bound of 7 has to match the number of names. An unknown name gives 0, the same as
    // "RTF".
    static const char* const Names[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    const std::string& name = LiveOptions().Templates->DefDocFmt;
    for (int32_t i = 0; i < 7; ++i)
        if (name == Names[i])
            return i;
    return 0;
}

} // namespace

// Shortening comes first, so that the width is measured on the text as shown and the cut can't
// split a doubled ampersand.
std::u16string MenuPathCaption(const std::u16string& path) { return EscapeAmpersands(ShortenForMenu(path)); }

// Markers are items that only fix the place of a list. UpdateItem hides them, and
// RemoveRedundantSeparators looks past them.
bool IsListMarker(int32_t id)
{
    return id == mkFavoritesStart || id == mkFavoritesEnd || id == mkRecentStart || id == mkRecentEnd ||
           id == mkWindowsStart || id == mkWindowsEnd;
}

std::u16string DocumentDisplayName(TDoc* doc) { return doc->GetDisplayFileName(); }

// One shared set of hooks, created on the first call.
TMenuHooks& MenuHooks()
{
    static TMenuHooks hooks;
    return hooks;
}

// Refers to the manager's own list, which ScanFavorites replaces, so links and their indexes hold
// only until the next scan.
const std::vector<std::u16string>& FavoriteLinks() { return GetCommandManager()->Favorites.Links; }

void SetMainMenu(TMainMenu* menu) { GetCommandManager()->MainMenu = menu; }
TMainMenu* GetMainMenu() { return GetCommandManager()->MainMenu; }

// Works depth first, so that submenus are bound before the item that opens them. Items with tag 0
// are passed over, and a click handler that is already set is kept.
void BindMenuItems(TMenuItem* root)
{
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        BindMenuItems(item);
        const int32_t id = int32_t(item->Tag);
        if (id == 0)
            continue;
        // An item that opens a submenu runs no command of its own.
        if (!item->OnClick && item->Count() == 0)
            item->OnClick = ExecuteMenuItem;
        // Cutting first lets the same menu be bound again, for example after a key change, without
        // piling up key texts.
        item->Caption = CutAtTab(item->Caption);
        // These nine ids are the numbered entries that UpdateWindowListMenu makes, 90105 plus the
        // position from 0 to 8. They get no key text.
        if (id < 90105 || id > 90113)
            item->Caption = WithKey(item->Caption, id);
    }
    // Through the recursion each submenu gets its own call, as BindPictureMenuItems handles one
    // submenu at a time.
    BindPictureMenuItems(root);
}

// Pop-up menus are remembered by their root item, which is how ExecuteMenuItem later recognizes a
// click from one of them. A null menu is ignored.
void BindMenu(TMenu* menu)
{
    if (!menu)
        return;
    if (dynamic_cast<TPopupMenu*>(menu))
        GetCommandManager()->PopupRoots.insert(menu->Items());
    BindMenuItems(menu->Items());
}

void ExecuteMenuItem(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !GetCommandManager())
        return;
    // Found out before Execute and kept in a local, so that the item is not needed again once the
    // command has run.
    const bool popup = GetCommandManager()->PopupRoots.count(RootOf(item)) > 0;
    // The bit is set for the duration of Execute only, so that a command can tell a pop-up menu
    // click from other calls.
    if (popup)
        GetCommandManager()->StateFlags |= csfFromPopupMenu;
    GetCommandManager()->Execute(int32_t(item->Tag));
    if (popup)
        GetCommandManager()->StateFlags &= ~uint32_t(csfFromPopupMenu);
}

void UpdateMenu(TMenu* menu)
{
    if (!menu)
        return;
    const bool mainMenu = menu == GetCommandManager()->MainMenu;
    TMenuItem* root = menu->Items();
    UpdateTree(root, mainMenu);
    // Runs after the refresh, because that may have changed captions and with them the access
    // keys. The first item is left out and keeps its key; later items give way to it, one after
    // the other.
    for (int i = 1; i < root->Count(); ++i)
        FixAccessKey(root->Items(i));
}

// Upper case makes "&a" and "&A" count as the same key. FixAccessKey reads zero as a caption
// without a key.
char16_t AccessKeyOf(const std::u16string& caption)
{
    return Upper(zrv::platform::CaptionAccessChar(caption));
}

void FixAccessKey(TMenuItem* item)
{
    TMenuItem* parent = item->Parent();
    const char16_t key = AccessKeyOf(item->Caption);
    if (!parent || !key)
        return;
    // All siblings are read even after a clash is found, since the search for a new letter needs
    // the full set of taken keys.
    std::set<char16_t> others;
    bool clash = false;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* sibling = parent->Items(i);
        if (sibling == item)
            continue;
        const char16_t k = AccessKeyOf(sibling->Caption);
        if (k)
            others.insert(k);
        clash = clash || k == key;
    }
    if (!clash)
        return;
    // All single ampersands go; one comes back before the first free letter.
    std::u16string plain;
    const std::u16string& c = item->Caption;
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] == u'&') {
            // A doubled ampersand is a literal character and is carried over as a pair; only the
            // single marks are dropped.
            if (i + 1 < c.size() && c[i + 1] == u'&') {
                plain += u"&&";
                ++i;
            }
            continue;
        }
        plain += c[i];
    }
    // The search stops at the tab so that the mark can't land in the key text. Without a tab this
    // is npos, and the minimum below picks the caption's length.
    const size_t tab = plain.find(u'\t');
    for (size_t i = 0; i < std::min(plain.size(), tab); ++i) {
        // What is left in plain are pairs, so both halves are stepped over; a mark set between
        // them would break the literal ampersand.
        if (plain[i] == u'&') {
            ++i;
            continue;
        }
        if ((u_isalpha(plain[i]) || u_isdigit(plain[i])) && !others.count(Upper(plain[i]))) {
            plain.insert(i, u"&");
            break;
        }
    }
    item->Caption = plain;
}

// Deletes separators with nothing above them, nothing below them or another separator directly
// above, treating markers as absent. In "A, -, marker, -, B" the lower line goes and the upper one
// stays. Visibility is not looked at, so a hidden item that is no marker still counts as content.
void RemoveRedundantSeparators(TMenuItem* submenu)
{
    if (!submenu)
        return;
    // Going from the bottom up keeps the remaining indexes valid after a delete, and a run of
    // lines shrinks to its topmost one.
    for (int i = submenu->Count() - 1; i >= 0; --i) {
        if (i >= submenu->Count())
            continue;
        TMenuItem* item = submenu->Items(i);
        if (!IsLineItem(item) || IsListMarker(int32_t(item->Tag)))
            continue;
        TMenuItem* above = nullptr;
        for (int k = i - 1; k >= 0 && !above; --k)
            if (!IsListMarker(int32_t(submenu->Items(k)->Tag)))
                above = submenu->Items(k);
        bool below = false;
        for (int k = i + 1; k < submenu->Count() && !below; ++k)
            below = !IsListMarker(int32_t(submenu->Items(k)->Tag));
        if (!above || !below || IsLineItem(above))
            delete item;
    }
}

// Collects the folders and the shell links below the favorites folder. The old result is dropped
// first, so with no folder set both lists end up empty.
static void ScanFavorites()
{
    auto& favorites = GetCommandManager()->Favorites;
    favorites = {};
    const TOptionsHolder* o = GetOptionsHolder();
    const std::u16string folder = o ? o->FavoritesFolder : std::u16string();
    if (!folder.empty()) {
        std::error_code ec;
        const std::filesystem::path base(zrv::platform::Utf16ToUtf8(folder));
        // The error_code forms end the scan without an exception when the folder is missing or
        // can't be read; what was found up to then is kept.
        for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Folders are recorded on their own, so that one without links still gets a submenu.
            if (it->is_directory(ec))
                favorites.Folders.push_back(zrv::platform::Utf8ToUtf16(it->path().string()));
            else if (it->is_regular_file(ec) && IsShellLinkFile(zrv::platform::Utf8ToUtf16(it->path().filename().string())))
                favorites.Links.push_back(zrv::platform::Utf8ToUtf16(it->path().string()));
        }
    }
}

// Closes a list filled after its start marker at at: a line, then the hidden
// end marker.
static void EndList(TMenuItem* parent, int at, const char16_t* caption, int32_t end)
{
    parent->Insert(++at, NewItem(u"-", 0));
    TMenuItem* marker = NewItem(caption, end);
    marker->Visible = false;
    parent->Insert(++at, marker);
    // Needed because the closing line may turn out to be superfluous: at the end of the menu only
    // the hidden marker follows it, and it is removed again.
    RemoveRedundantSeparators(parent);
}

// True once for each change the flag marks, while there is a main menu.
static bool TakeMenuChange(uint32_t flag)
{
    auto* manager = GetCommandManager();
    // Without a main menu the flag stays set, so the change is not lost and the list is built once
    // a main menu exists.
    if (!(manager->StateFlags & flag) || !manager->MainMenu)
        return false;
    manager->StateFlags &= ~flag;
    return true;
}

// The items of the menu that hold a list starting with the marker.
static std::vector<TMenuItem*> ListParents(TMenu* menu, int32_t start)
{
    std::vector<TMenuItem*> parents;
    // All parents are gathered before the caller fills any of them, because filling inserts and
    // deletes items in the tree being walked here.
    CollectMarkerParents(menu->Items(), start, parents);
    return parents;
}

// Clears the old list, builds the folder tree under a temporary holder, sorts each level and then
// moves the top level into parent. It reads the result of the last ScanFavorites and does not scan
// by itself.
static void FillFavoritesList(TMenuItem* parent)
{
    const TOptionsHolder* o = GetOptionsHolder();
    const std::u16string folder = o ? o->FavoritesFolder : std::u16string();
    int at = ClearList(parent, mkFavoritesStart, mkFavoritesEnd);
    if (at < 0)
        return;
    // The links' folders, one submenu per level, under a holder item.
    TMenuItem holder(nullptr);
    // The closing slash makes the prefix match whole folder names, so that "/fav" does not match
    // "/favorites/a".
    const std::u16string prefix = folder.empty() || folder.back() == u'/' ? folder : folder + u"/";
    // The submenu of a folder path (each level made when absent); rel keeps the last part.
    auto levelOf = [&](std::u16string& rel) {
        // For "Work/Old/a.lnk" this finds or makes "Work", then "Old" inside it, returns "Old" and
        // leaves "a.lnk" in rel.
        TMenuItem* level = &holder;
        for (size_t slash = rel.find(u'/'); slash != std::u16string::npos; slash = rel.find(u'/')) {
            const std::u16string name = EscapeAmpersands(rel.substr(0, slash));
            rel.erase(0, slash + 1);
            TMenuItem* sub = nullptr;
            // Tag 1 marks a folder. Links have zero or negative tags, so a link with the same
            // caption is not taken for the folder.
            for (int k = 0; k < level->Count() && !sub; ++k)
                if (level->Items(k)->Tag == 1 && level->Items(k)->Caption == name)
                    sub = level->Items(k);
            if (!sub) {
                sub = NewItem(name, 1);
                level->Add(sub);
            }
            level = sub;
        }
        return level;
    };
    const auto& favorites = GetCommandManager()->Favorites;
    for (const std::u16string& f : favorites.Folders) {
        // The added slash makes levelOf treat the last part as a folder too, which creates its
        // submenu.
        std::u16string rel = (f.rfind(prefix, 0) == 0 ? f.substr(prefix.size()) : FileNameOfPath(f)) + u"/";
        levelOf(rel);
    }
    for (size_t n = 0; n < favorites.Links.size(); ++n) {
        const std::u16string& link = favorites.Links[n];
        std::u16string rel = link.rfind(prefix, 0) == 0 ? link.substr(prefix.size()) : FileNameOfPath(link);
        TMenuItem* level = levelOf(rel);
        const std::u16string target = ResolveShellLink(link);
        // The negated position in Links tells the click handler which link is meant: link 3 gets
        // tag -3. The caption is the file name of the link's target, or that of the link itself
        // when it can't be resolved.
        TMenuItem* entry = NewItem(EscapeAmpersands(FileNameOfPath(target.empty() ? link : target)), -int32_t(n));
        entry->OnClick = [](TObject* s) {
            auto* it = static_cast<TMenuItem*>(s);
            const size_t index = size_t(-it->Tag);
            const std::vector<std::u16string>& links = GetCommandManager()->Favorites.Links;
            // The list may have been scanned anew since the menu was built, so the index is
            // checked against its present size.
            if (index >= links.size())
                return;
            const std::u16string path = ResolveShellLink(links[index]);
            if (!path.empty() && FileBandHooks().OpenDocument(path, -1, 0))
                PlayEventSound(SoundOpened);
        };
        level->Add(entry);
    }
    // Each level: folders first, then by caption without regard to case.
    std::function<void(TMenuItem*)> sortLevel = [&](TMenuItem* level) {
        std::vector<TMenuItem*> items;
        // The level is emptied first and then refilled in sorted order.
        while (level->Count()) {
            items.push_back(level->Items(0));
            level->Remove(items.back());
        }
        auto folded = [](const std::u16string& s) {
            std::u16string f = s;
            for (char16_t& c : f)
                c = char16_t(u_foldCase(c, U_FOLD_CASE_DEFAULT));
            return f;
        };
        std::stable_sort(items.begin(), items.end(), [&](TMenuItem* a, TMenuItem* b) {
            // This test has to come first to keep folders ahead of links; captions are compared
            // only within the same kind. Equal captions stay in scan order because the sort is
            // stable.
            if ((a->Tag == 1) != (b->Tag == 1))
                return a->Tag == 1;
            return folded(a->Caption) < folded(b->Caption);
        });
        for (TMenuItem* item : items) {
            level->Add(item);
            if (item->Tag == 1) {
                sortLevel(item);
                if (item->Count() == 0) {
                    // The placeholder has tag 0, so UpdateItem passes over it and it stays
                    // disabled.
                    TMenuItem* empty = NewItem(u"(Empty)", 0);
                    empty->Enabled = false;
                    item->Add(empty);
                }
            }
        }
    };
    sortLevel(&holder);
    parent->Insert(++at, NewItem(u"-", 0));
    // The loop relies on Insert taking the item out of holder, which brings its count down to
    // zero. The holder is a local, so its items have to be moved out before it goes away.
    while (holder.Count()) {
        TMenuItem* item = holder.Items(0);
        parent->Insert(++at, item);
    }
    EndList(parent, at, u"(end of favorites)", mkFavoritesEnd);
}

// Scans the disk only when the flag was set and a main menu exists, and once for all the places
// that show the list.
void UpdateFavoritesMenu()
{
    if (!TakeMenuChange(csfFavoritesChanged))
        return;
    ScanFavorites();
    for (TMenuItem* parent : ListParents(GetCommandManager()->MainMenu, mkFavoritesStart))
        FillFavoritesList(parent);
}

static void FillRecentList(TMenuItem* parent)
{
    const TOptionsHolder* o = GetOptionsHolder();
    const std::vector<std::u16string> recent =
        o && o->RecentDocs ? o->RecentDocs->Items : std::vector<std::u16string>();
    int at = ClearList(parent, mkRecentStart, mkRecentEnd);
    // The old entries are gone by now. With no recent documents the start marker stands alone,
    // without an end marker, until a later fill.
    if (at < 0 || recent.empty())
        return;
    for (size_t n = 0; n < recent.size(); ++n) {
        TMenuItem* entry = NewItem(MenuPathCaption(recent[n]), -int32_t(n));
        entry->OnClick = [](TObject* s) {
            const TOptionsHolder* holder = GetOptionsHolder();
            // Undoes the negation made when the entry was built, so tag -3 gives index 3. The
            // check below covers a list that has become shorter since.
            const size_t index = size_t(-static_cast<TMenuItem*>(s)->Tag);
            if (!holder || !holder->RecentDocs || index >= holder->RecentDocs->Items.size())
                return;
            if (FileBandHooks().OpenDocument(holder->RecentDocs->Items[index], -1, 0))
                PlayEventSound(SoundOpened);
        };
        parent->Insert(++at, entry);
    }
    parent->Insert(++at, NewItem(u"-", 0));
    parent->Insert(++at, NewItem(WithKey(u"Remove &Obsolete", cmRemoveObsoleteRecent), cmRemoveObsoleteRecent));
    // The handler and the key text are set here because a refill is not followed by a new
    // BindMenuItems. Here at is the index of the item just inserted.
    parent->Items(at)->OnClick = ExecuteMenuItem;
    parent->Insert(++at, NewItem(WithKey(u"Remove &All", cmRemoveAllRecent), cmRemoveAllRecent));
    parent->Items(at)->OnClick = ExecuteMenuItem;
    EndList(parent, at, u"(end of recent documents)", mkRecentEnd);
}

void UpdateRecentFilesMenu()
{
    if (!TakeMenuChange(csfRecentChanged))
        return;
    for (TMenuItem* parent : ListParents(GetCommandManager()->MainMenu, mkRecentStart))
        FillRecentList(parent);
}

// Fills the recent and favorites lists of a given menu directly, without looking at the change
// flags or taking them.
void FillMenuLists(TMenu* menu)
{
    for (TMenuItem* parent : ListParents(menu, mkRecentStart))
        FillRecentList(parent);
    const std::vector<TMenuItem*> parents = ListParents(menu, mkFavoritesStart);
    // Scans only if the menu has a favorites list and nothing is stored yet; otherwise the earlier
    // result is used again.
    if (const auto& favorites = GetCommandManager()->Favorites;
        !parents.empty() && favorites.Links.empty() && favorites.Folders.empty())
        ScanFavorites();
    for (TMenuItem* parent : parents)
        FillFavoritesList(parent);
}

// Rebuilds the list of open windows in the main menu. With no open document the old list is
// removed and nothing takes its place.
void UpdateWindowListMenu()
{
    if (!TakeMenuChange(csfWindowListChanged))
        return;
    const std::vector<TDoc*> open = CommandHooks().OpenDocuments();
    TDoc* active = CommandHooks().ActiveDoc();
    for (TMenuItem* parent : ListParents(GetCommandManager()->MainMenu, mkWindowsStart)) {
        int at = ClearList(parent, mkWindowsStart, mkWindowsEnd);
        if (at < 0 || open.empty())
            continue;
        parent->Insert(++at, NewItem(u"-", 0));
        // At most nine entries, since the access keys are the digits 1 to 9. The third window gets
        // "&3 " before its name and the tag 90107.
        for (size_t n = 0; n < open.size() && n < 9; ++n) {
            const std::u16string caption = MenuHooks().WindowCaption(open[n]);
            TMenuItem* entry = NewItem(
                Format(u"&%d ", {int32_t(n + 1)}) + EscapeAmpersands(ShortenForMenu(caption)), 90105 + int32_t(n));
            entry->Checked = open[n] == active;
            entry->OnClick = ExecuteMenuItem;
            parent->Insert(++at, entry);
        }
        if (open.size() > 9) {
            TMenuItem* other = NewItem(WithKey(u"O&ther...", cmActivateDocument), cmActivateDocument);
            const auto it = std::find(open.begin(), open.end(), active);
            // Takes the check mark when the active document is beyond the nine listed, for example
            // at index 11 of 12. If the active document is not in the list, the item stays
            // unchecked.
            other->Checked = it != open.end() && it - open.begin() >= 9;
            other->OnClick = ExecuteMenuItem;
            parent->Insert(++at, other);
        }
        EndList(parent, at, u"(end of windows)", mkWindowsEnd);
    }
}
