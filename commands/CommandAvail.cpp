/*
 * Decides whether a command can run right now and keeps the reason when it can't. IsCommandEnabled
 * raises the nesting level, collects the selected objects, then sends ids from 200000 up to
 * ParamCommandEnabled and the others to BandCommandEnabled, which hands file ids to
 * FileCommandEnabled. The shorthand tests write a reason at the current level, and
 * GetUnavailableReasonText later reads the outermost one. The selection tests share one cached set
 * of facts in Availability(), which ForgetSelectionFacts outdates.
 */
#include "commands/CommandAvail.h"

#include <utility>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/Menus.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/HeaderFooter.h"
#include "foundation/Constants.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/ViewState.h"
#include "platform/Format.h"
#include "resources/CommandIds.h"

namespace {

// Level can pass the end of the array, so deeper tests share the last slot: level 3 uses slot 3,
// level 20 uses slot 15.
uint8_t& CurrentSlot()
{
    TAvailabilityState& a = Availability();
    return a.Reasons[a.Level < ReasonStackSize ? a.Level : ReasonStackSize - 1];
}

bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

bool CustomizingToolbars()
{
    return CommandHooks().CustomizingToolbars();
}

TDoc* DaridoZoda()
{
    return CommandHooks().DaridoZoda();
}

bool ProjectOpen()
{
    return !FileBandHooks().ProjectFileName().empty();
}

std::vector<TDoc*> OpenDocuments()
{
    return CommandHooks().OpenDocuments();
}

size_t SelectedDocumentCount()
{
    return CommandHooks().SelectedDocuments().size();
}

bool HasWritingTime(TDoc& doc)
{
    return CommandHooks().HasWritingTime(doc);
}

bool IsNewWithoutFile(TDoc& doc)
{
    return doc.Flag(dfNewNeverSaved) || doc.FileName.empty();
}

// Sorts by id range. 200000 to 202999 need nothing, 206000 to 208999 need a document, 203000 to
// 205999 and 215000 to 217999 also need no selected objects, and 209000 to 214999 must stay off
// row ends as well. So 204500 still passes at a row end while 210000 doesn't.
bool ParamCommandEnabled(int32_t id)
{
    if (id < 200000 || id > 217999)
        return true;
    if (id <= 202999)
        return true;
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    if (id >= 206000 && id <= 208999)
        return true;
    if (!NoObjects(*doc))
        return false;
    if ((id >= 203000 && id <= 205999) || id >= 215000)
        return true;
    if (!NotRowEnds(*doc))
        return false;
    return id != cmSetOutlineLevel || NotBrush();
}

} // namespace

// One cached set serves all documents: asking about another document overwrites it, so don't hold
// the reference across such a call. The key covers document, serial, generation, history position,
// paragraph count and caret; a selection that changes while all of these stay the same is noticed
// only after ForgetSelectionFacts.
TSelectionFacts& SelectionFactsOf(TDoc& doc)
{
    TAvailabilityState& a = Availability();
    TSelectionFacts& f = a.SelectionFacts;
    if (f.Doc != &doc || f.Serial != doc.Serial || f.Generation != a.Generation ||
        f.HistoryPos != doc.HistoryPos ||
        f.ParCount != doc.ParCount() || CompareDocPos(f.Caret, doc.Caret) != 0) {
        f.Doc = &doc;
        f.Serial = doc.Serial;
        f.Generation = a.Generation;
        f.HistoryPos = doc.HistoryPos;
        f.ParCount = doc.ParCount();
        f.Caret = doc.Caret;
        // Set first because the next three facts depend on it: RowEndsOnly and InNotes need a
        // selection, AtRowEnd needs a bare caret, so RowEndsOnly and AtRowEnd can't both be true.
        f.Selection = HasSelection(doc);
        f.RowEndsOnly = f.Selection && IsRowEndOnlySelection(doc);
        f.AtRowEnd = !f.Selection && IsAtRowEnd(doc);
        f.InNotes = f.Selection && SelectionInNotes(doc);
        f.TableParts = f.CollapsedHeading = f.Breaks = -1;
    }
    return f;
}

void ForgetSelectionFacts()
{
    ++Availability().Generation;
}

uint64_t SelectionFactsGeneration()
{
    return Availability().Generation;
}

TDocRange OrderedSelectionRange(TDoc& doc, int i)
{
    TDocRange r = SelectionOf(doc).GetRange(i);
    // A selection made backwards has its start after its end; loops over paragraphs from Start to
    // End would then run zero times.
    if (CompareDocPos(r.Start, r.End) > 0)
        std::swap(r.Start, r.End);
    return r;
}

bool SelectionHasTableParts(TDoc& doc)
{
    TSelectionFacts& f = SelectionFactsOf(doc);
    if (f.TableParts < 0) {
        // Must leave -1 before the scan: the loops stop on any nonzero value, so -1 would end them
        // at once. Zero then stays as the cached answer if no table paragraph turns up.
        f.TableParts = 0;
        for (int i = 0; i < SelectionOf(doc).Count() && !f.TableParts; ++i) {
            const TDocRange r = OrderedSelectionRange(doc, i);
            for (int32_t p = r.Start.Par; p <= r.End.Par && p < doc.ParCount() && !f.TableParts; ++p)
                f.TableParts = ParInTable(doc, p);
        }
    }
    return f.TableParts;
}

bool FirstRangeHasCollapsedHeading(TDoc& doc)
{
    TSelectionFacts& f = SelectionFactsOf(doc);
    if (f.CollapsedHeading < 0) {
        f.CollapsedHeading = 0;
        const TDocRange r = OrderedSelectionRange(doc, 0);
        for (int32_t p = r.Start.Par; p <= r.End.Par && !f.CollapsedHeading; ++p)
            f.CollapsedHeading = IsCollapsedHeading(doc, p);
    }
    return f.CollapsedHeading;
}

// ---- reason stack --------------------------------------------------------------

void SetUnavailableReason(uint8_t reason)
{
    CurrentSlot() = reason;
}

uint8_t CurrentUnavailableReason()
{
    return CurrentSlot();
}

std::u16string GetUnavailableReasonText()
{
    // The outermost test's reason is the first byte above the base.
    const uint8_t reason = Availability().Reasons[1];
    // Codes from 110 up, urNoReason (255) among them, have no text and give an empty string.
    if (reason >= ReasonCount)
        return {};
    // The reason texts start at index 2 of the table, so reason 7 is read from index 9. Each char
    // is widened on its own, which is right only for ASCII texts.
    std::string_view text = UnavailabilityReasons[size_t(reason) + 2];
    std::u16string out(text.begin(), text.end());
    return out;
}

// ---- shorthand tests ---------------------------------------------------------------

bool NeedDoc(TDoc*& doc)
{
    doc = GetCommandTargetDoc();
    return doc ? true : Refuse(urNoDocument);
}

bool NoObjects(TDoc& doc)
{
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0 ? Refuse(urObjectsSelected) : true;
}

// Stricter than NoRowEndOnlySelection: a bare caret at a row end is refused too, not just a
// selection made of row ends.
bool NotRowEnds(TDoc& doc)
{
    const TSelectionFacts& f = SelectionFactsOf(doc);
    return f.RowEndsOnly || f.AtRowEnd ? Refuse(urRowEndsOnly) : true;
}

bool NoRowEndOnlySelection(TDoc& doc)
{
    return SelectionFactsOf(doc).RowEndsOnly ? Refuse(urRowEndsOnly) : true;
}

bool NotBrush()
{
    return GetCommandManager()->MouseToolMode == mtFormatBrush ? Refuse(urFormatBrush) : true;
}

bool NotHeaderFooter(TDoc& doc)
{
    return IsEditingHeaderFooter(doc) ? Refuse(urHeaderFooter) : true;
}

bool NotNotes(TDoc& doc)
{
    return SelectionFactsOf(doc).InNotes ? Refuse(urNotesSelected) : true;
}

bool NotPreview(TDoc& doc)
{
    return doc.View && ViewOf(doc).PrintPreview ? Refuse(urPreview) : true;
}

bool PrintLayout(TDoc& doc)
{
    return doc.ViewKind != vkPrintLayout ? Refuse(urNotPrintLayout) : true;
}

bool NeedSelection(TDoc& doc)
{
    return HasSelection(doc) ? true : Refuse(urNoSelection);
}

// ---- file band ---------------------------------------------------------------------

bool FileCommandEnabled(int32_t id)
{
    // Ids settled in this switch don't depend on a target document, so it must come before
    // NeedDoc.
    switch (id) {
    case cmNewDocument: case cmNewFromTemplate: case cmOpenDocument: case cmViewBackups: case cmBackupOptions:
    case cmDocumentTemplates: case cmBatchConversion: case cmRemoveObsoleteRecent: case cmRemoveAllRecent:
    case cmRemoveObsoleteInserted:
    case cmRemoveAllInserted: case cmRemoveObsoleteFolders: case cmRemoveAllFolders: case cmQuickPersonalization:
    case cmClearClipboardHistory:
    case cmInstallPortable: case cmEnvelopes: case cmFavoritesMenu: case mkFavoritesStart: case cmOrganizeFavorites:
    case cmDocumentProjectMenu: case cmNewDocumentProject: case cmOpenDocumentProject:
        return true;
    case cmNoSpellingSuggestions: case cmNoSpellchecker: case cmAutoBulletCaption:
        return false;
    case cmExit:
        return CommandHooks().MainWindowEnabled();
    case cmCloseAndDeleteActiveDocument:
    case cmCloseDeleteSelected:
        return GetDeletableDocs(id == cmCloseDeleteSelected).empty() ? Refuse(urNoDeletableDocs) : true;
    case cmSaveAllDocuments: {
        for (TDoc* d : OpenDocuments())
            if (d->Modified)
                return true;
        if (TDoc* z = DaridoZoda(); z && z->Modified)
            return true;
        return Refuse(urNothingToSave);
    }
    case cmUnderlineMisspellings:
        return CommandHooks().SpellcheckAsYouType();
    case cmFormatPicker:
        return NotBrush();
    case cmSaveDocumentProject: case cmSaveDocumentProjectAs: case cmCloseDocumentProject:
    case cmCloseProjectKeepDocuments:
        return ProjectOpen();
    case cmResetAllWritingTimes: {
        if (TOptionsHolder* o = GetOptionsHolder(); o && !o->WritingData.empty())
            return true;
        for (TDoc* d : OpenDocuments())
            if (HasWritingTime(*d))
                return true;
        TDoc* z = DaridoZoda();
        return z && HasWritingTime(*z);
    }
    case cmSelectAllDocuments:
        return OpenDocuments().size() > 1;
    default:
        break;
    }
    if ((id >= cmChangeSettings && id <= cmFactorySettings) || (id >= 1000 && id <= 1099) ||
        (id >= cmCompactButtonSpacing && id <= cmShowPreviews))
        return true;
    if ((id >= cmDeselectAllDocuments && id <= cmSaveSelectedAsProject) || id == cmSelectedReadOnly)
        return SelectedDocumentCount() > 1;

    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    switch (id) {
    case cmReadOnlyDocument:
        return doc->IsDaridoZoda ? Refuse(urDaridoZoda) : true;
    case cmSaveDocument:
        return doc->Modified ? true : Refuse(urNoSaveNeeded);
    case cmFormatBrush: case cmHighlight: case cmFontColor: case cmSpellcheck: case cmAutoCorrect:
    case cmAutoCorrectOptions: case cmVudovUzoz: case cmHyphenation: case cmThesaurus: case cmOverusedWords:
        return NoObjects(*doc);
    case cmAddToSpellcheckDictionary:
        if (!NoObjects(*doc))
            return false;
        return CommandHooks().IsMisspeltSelection(*doc)
                   ? true
                   : Refuse(75);
    case cmShowNextMisspelling:
        return NoObjects(*doc) && NotPreview(*doc);
    case cmAddToVudovUzoz:
        if (!NoObjects(*doc) || !NeedSelection(*doc))
            return false;
        return doc->CurCharFormat[cpLanguage] == PropUndefined ? Refuse(76) : true;
    case cmAddToFavorites:
        // With a project open the command passes whatever the state of the document; only without
        // one must the document have a saved file of its own.
        if (ProjectOpen())
            return true;
        if (doc->IsDaridoZoda)
            return Refuse(urDaridoZoda);
        return IsNewWithoutFile(*doc) ? Refuse(urNewDocument) : true;
    case cmResetWritingTime:
        return HasWritingTime(*doc);
    default:
        return true;
    }
}

// ---- the test --------------------------------------------------------------------------

bool BandCommandEnabled(int32_t id);

bool IsCommandEnabled(int32_t id)
{
    if (CustomizingToolbars()) {
        // Level isn't raised on this path, so slot 1, the one GetUnavailableReasonText reads, is
        // written directly.
        Availability().Reasons[1] = urNoReason;
        return id >= cmCompactButtonSpacing && id <= cmShowPreviews;
    }
    // The outermost test runs at level 1 and a test asked from inside a rule at level 2, so an
    // inner reason doesn't overwrite the one to be shown. A return added below must still lower
    // the level again.
    ++Availability().Level;
    if (TDoc* doc = GetCommandTargetDoc())
        CollectSelectionObjects(*doc, 255, &SelectionOf(*doc), doc->Caret);
    bool enabled;
    if (id >= 200000) {
        enabled = ParamCommandEnabled(id);
    } else {
        // The slot still holds what the last test at this level wrote, so the band rules start
        // from a known value.
        SetUnavailableReason(urNoDocument);
        enabled = BandCommandEnabled(id);
    }
    --Availability().Level;
    return enabled;
}
