/*
 * Runs the options dialog: the user edits a private copy of the option records, Work, and OK
 * copies it back to the live ones. Controls and Work meet in two methods: ControlChange moves one
 * control's new value into Work, and RefreshControls then sets the controls again from Work, so
 * dependent controls follow. Rendering and colours are the exception: they change the live state
 * at once, and RestoreOnCancel puts the values noted at opening back. ShowOptionsDialog fixes the
 * order at the end: apply or restore, settle spellchecker and template changes, and only then
 * restart if the user folder, the interface size or a loaded settings file needs it.
 */
#include "services/app/OptionsDialog.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/Undo.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/DialogRecall.h"
#include "foundation/CharClasses.h"
#include "foundation/ColorPal.h"
#include "foundation/CommandLine.h"
#include "foundation/CommonDialogs.h"
#include "foundation/DialogWatch.h"
#include "foundation/EntryPoints.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/BackupDialogs.h"
#include "services/app/OptionsSubDialogs.h"
#include "services/app/SmallDialogs.h"
#include "services/app/StrListEdit.h"


namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


// Commands the dialog runs and opens on.
constexpr int32_t kFontCommand = 12000, kParagraphCommand = 9000, kPageCommand = 260, kFullScreenCommand = 7000;

// The position in this array is the category number: the list's item index goes straight to
// SelectCategory and also picks the entry of Pages, so a new caption has to stand at the index of
// its category.
const char16_t* const kCategories[ocCount] = {u"General", u"View",        u"Edit",        u"Load/Save",
                                              u"Colors",  u"Spellcheck", u"Text Layout", u"Accessibility"};

// The document colours in the order the list shows them.
constexpr int kDocColorOrder[DocColorCount] = {dcAutoText,      dcSelection,        dcSpecialSymbol, dcPageBackground,
                                               dcPageMargin,    dcPageMarginBorder, dcInterpageSpace, dcPageBorder,
                                               dcRulerBackground, dcRulerMargin,    dcRulerCore,     dcRulerText,
                                               dcRulerTab,      dcRulerGrayedTab,   dcRulerNewTab};

// Turns the selected row into a colour index through kDocColorOrder. With no row selected the
// negative index is clamped to 0, so the answer is dcAutoText and the array is never read out of
// range.
int SelectedDocColor(const TListBox* list) { return kDocColorOrder[std::clamp(list->ItemIndex(), 0, DocColorCount - 1)]; }
// A view mode code of the new-document parameters and the box's choice:
// "Draft" 1, "Draft (wrap to window)" 2, "Print Layout" 0.
constexpr int32_t kViewModeOfChoice[3] = {1, 2, 0};

// Asks again as long as other instances are running, so OK means "check once more" and only Cancel
// gives up. Without other instances no message appears and the result is true at once.
bool OtherInstancesAsk()
{
    while (AppDialogHooks().OtherInstancesRunning())
        if (AskMessageBox("Please close other running instances of Scrivora.", mkWarning, mbOK | mbCancel) != mrOk)
            return false;
    return true;
}

// Canonical form with a trailing separator, so that two spellings of one folder compare equal and
// a prefix comparison ends at a folder boundary.
std::u16string FolderOf(const std::u16string& path) { return AddTrailingBackslash(CanonicalPath(path)); }

} // namespace

// Rows are matched to controls by page, word and bit. Within one page the order of the rows is the
// order of the boxes, except where BuildPages adds them in several calls. Inverted rows are ticked
// while their bit is clear.
const std::vector<TOptionFlag>& OptionFlagTable()
{
    // Built once and never changed afterwards: FlagBoxes keeps pointers to these elements for as
    // long as a form lives, so the vector must not grow or be rebuilt.
    static const std::vector<TOptionFlag> table = {
        // General
        {ocGeneral, owGeneral, 4, false, u"Automatically check for updates and news at startup"},
        {ocGeneral, owGeneral, 24, false, u"Create a &new document at startup"},
        {ocGeneral, owGeneral, 25, false, u"Always show tem&plates window when creating new documents"},
        {ocGeneral, owGeneral, 26, false, u"&Continuous numeration for new documents after restart"},
        {ocGeneral, owGeneral, 27, false, u"Show &full filenames including paths"},
        {ocGeneral, owGeneral, 29, false, u"&Update fields on print"},
        {ocGeneral, owDOff, 14, false, u"Allo&w multiple instances of Scrivora"},
        {ocGeneral, owDOff, 15, false, u"Never move files to the Rec&ycle Bin"},
        {ocGeneral, owDOff, 12, false, u"Clear clipboard\ron e&xit"},
        {ocGeneral, owDOff, 8, false, u"Automatically remo&ve obsolete files and folders from histories"},
        {ocGeneral, owDOff, 9, false, u"f&iles"},
        {ocGeneral, owDOff, 10, false, u"fo&lders"},
        {ocGeneral, owDOff, 11, false, u"s&earch"},
        {ocGeneral, owDOff, 16, false, u"eBoo&k metadata"},
        // View
        {ocView, owView, 0, false, u"Show placehol&ders instead of pictures for faster display"},
        {ocView, owView, 1, false, u"Centered Draft &view"},
        {ocView, owDOn, 6, false, u"Cen&tered Print Layout view"},
        {ocView, owDOff, 1, false, u"One column of pages under the &Print Layout view"},
        {ocView, owView, 3, false, u"H&ide space between pages under the Print Layout view"},
        {ocView, owDOff, 2, false, u"He&avier page margin borders"},
        {ocView, owDOn, 7, false, u"Di&m inactive headers/footers"},
        {ocView, owDOn, 8, false, u"&Show title page on its own under the \"Two pages\" zoom"},
        {ocView, owDOn, 2, false, u"Display space characters as dots when the \"View | Special S&ymbols\" mode is on"},
        {ocView, owDOn, 3, false,
         u"Show para&graph formatting marks (\"Keep with next\", \"Keep lines together\",\r\"Page break before\", "
         u"and \"Suppress line numbers\")"},
        {ocView, owDOn, 9, false, u"Navigation tool in the vertical scrollbar of document &window"},
        {ocView, owView, 8, false, u"&Hide Document Bar for single document"},
        {ocView, owDOff, 3, false,
         u"Automatically display wrap points after selecting pictures with\rthe \"tight\" or \"through\" text "
         u"wrapping sty&le"},
        // Full-screen elements: the boxes say "hide", the bits "stay visible".
        {ocView, owFullScreen, 0, true, u"main m&enu"},
        {ocView, owFullScreen, 1, true, u"too&lbars"},
        {ocView, owFullScreen, 2, true, u"&rulers"},
        {ocView, owFullScreen, 3, true, u"scroll&bars"},
        {ocView, owFullScreen, 4, true, u"&Vederad Uvuva"},
        {ocView, owFullScreen, 5, true, u"Docume&nt Bar"},
        {ocView, owFullScreen, 6, true, u"stat&us bar"},
        {ocView, owFullScreen, 7, true, u"Windows Tas&kbar"},
        // Edit
        {ocEdit, owEdit, 0, false, u"&Drag && Drop"},
        {ocEdit, owEdit, 1, false, u"&Group undo"},
        {ocEdit, owEdit, 2, false, u"Undo &after save"},
        {ocEdit, owEdit, 3, false, u"&Find word at cursor"},
        {ocEdit, owEdit, 4, false, u"Select &whole words automatically"},
        {ocEdit, owEdit, 5, false, u"&Smart Cut && Paste"},
        {ocEdit, owEdit, 6, false, u"Dis&crete scrolling"},
        {ocEdit, owEdit, 7, false, u"F&ormat without selection"},
        {ocEdit, owEdit, 8, false, u"&Treat Internet addresses as words"},
        {ocEdit, owEdit, 10, false, u"Tab and &Backspace change list levels"},
        {ocEdit, owEdit, 11, false, u"Clipboard &History"},
        {ocEdit, owEdit, 15, false, u"Us&e Ctrl+Click to follow hyperlink"},
        {ocEdit, owEdit, 16, true, u"H&ighlight instances of selected text"},
        {ocEdit, owEdit, 20, true, u"Fast na&vigation"},
        {ocEdit, owEdit, 21, false, u"Ctrl+F opens the Find panel of the side panel"},
        {ocEdit, owDOn, 10, false, u"Clickable automatic bullets/&numbers"},
        {ocEdit, owDOn, 11, false, u"Ctrl+Home/Ctrl+End navigate within active subdocument only"},
        {ocEdit, owDOn, 12, false, u"Do&uble-click buttons of the Document Bar to save documents"},
        {ocEdit, owDOn, 16, false, u"Automatically ad&just size of inserted pictures"},
        {ocEdit, owDOff, 0, false, u"Always treat apostrophes as punctuation mar&ks"},
        {ocEdit, owDOff, 4, false, u"\"Calculate\" tool replaces the selection"},
        // The clipboard formats: a set bit keeps the format off the clipboard.
        {ocEdit, owClipFmts, 0, true, u"Rich Text Format"},
        {ocEdit, owClipFmts, 1, true, u"HTML"},
        {ocEdit, owClipFmts, 2, true, u"Plain text"},
        {ocEdit, owClipFmts, 3, true, u"Bitmap"},
        // Load/Save
        {ocLoadSave, owLoadSave, 0, false, u"Save compact &RTF documents"},
        {ocLoadSave, owDOff, 6, false, u"Save b&inary graphic data to RTF documents"},
        {ocLoadSave, owLoadSave, 1, false, u"When saving new documents, su&ggest filename from document text"},
        {ocLoadSave, owLoadSave, 2, false, u"Offer document prop&erties on saving"},
        {ocLoadSave, owLoadSave, 3, false, u"Save cursor &position to document files"},
        {ocLoadSave, owLoadSave, 6, false, u"Re&load open documents at startup"},
        {ocLoadSave, owLoadSave, 8, false, u"Open &hyperlinks to supported documents in Scrivora"},
        {ocLoadSave, owLoadSave, 9, false, u"Download i&mages from the Web"},
        {ocLoadSave, owDOn, 15, false, u"\"Sa&ve As\" dialog offers to save in same folder as the original document"},
        {ocLoadSave, owDOff, 5, false, u"Always show the \"File &conversion\" dialog when opening plain text files"},
        // Spellcheck
        {ocSpellcheck, owSpell, 7, false, u"Spellcheck As-You-&Type"},
        {ocSpellcheck, owSpell, 8, false, u"&Underline misspellings"},
        {ocSpellcheck, owSpell, 0, false, u"Ignore &capitalized words"},
        {ocSpellcheck, owSpell, 1, false, u"Ignore &all-caps words"},
        {ocSpellcheck, owSpell, 2, false, u"Ignore words with &numbers"},
        {ocSpellcheck, owSpell, 3, false, u"Ignore words with &mixed case"},
        {ocSpellcheck, owSpell, 4, false, u"Ignore &Internet and file addresses"},
        {ocSpellcheck, owSpell, 6, false, u"Report &doubled words"},
        // Text Layout
        {ocTextLayout, owDOn, 0, false, u"Justify &nonbreaking spaces (Ctrl+Shift+Space)"},
        {ocTextLayout, owDOn, 1, false, u"Justify spaces on line with manual line &break (Shift+Enter)"},
        {ocTextLayout, owGeneral, 28, false, u"Use M&y Favorite Fonts only"},
        // Accessibility
        {ocAccessibility, owDOn, 13, false, u"&Italic cursors and mouse pointers"},
        {ocAccessibility, owDOff, 13, false, u"Text typing &animation"},
    };
    return table;
}

// Gives each flag word as unsigned, also those stored as signed integers, so callers can shift and
// mask them alike. The records of the set must exist, as they are dereferenced unchecked. A word
// outside the enumeration reads as 0.
uint32_t GetOptionWord(const TGlobalDynamicOptions& set, TOptionWord word)
{
    switch (word) {
    case owGeneral: return set.General->Flags;
    case owDOn: return set.General->FlagsDOn;
    case owDOff: return set.General->FlagsDOff;
    case owView: return set.View->Flags;
    case owEdit: return set.Edit->Flags;
    case owLoadSave: return set.LoadSave->Flags;
    case owSpell: return uint32_t(set.General->SCFlags);
    case owFullScreen: return uint32_t(set.View->FSGUI);
    case owClipFmts: return uint32_t(set.Edit->ClipFmts);
    }
    return 0;
}

// Replaces the whole word, so a caller changing one bit reads it with GetOptionWord first. Three
// words are cut to their stored width: 16 bits for spelling, 8 for full screen, 4 for the
// clipboard. A spelling value of 0x180, for example, is stored as 0x1A0 because bit 5 is added.
void SetOptionWord(TGlobalDynamicOptions& set, TOptionWord word, uint32_t value)
{
    switch (word) {
    case owGeneral: set.General->Flags = value; break;
    case owDOn: set.General->FlagsDOn = value; break;
    case owDOff: set.General->FlagsDOff = value; break;
    case owView: set.View->Flags = value; break;
    case owEdit: set.Edit->Flags = value; break;
    case owLoadSave: set.LoadSave->Flags = value; break;
    // Bit 5 is written on every change.
    case owSpell: set.General->SCFlags = int32_t((value | 0x20) & 0xFFFF); break;
    case owFullScreen: set.View->FSGUI = int32_t(value & 0xFF); break;
    case owClipFmts: set.Edit->ClipFmts = int32_t(value & 15); break;
    }
}

// Decides whether the user's files may move from the old folder to the new one. Roots and nested
// folders are refused here with a message; whatever passes is left to CheckFileLocation. Choosing
// the same folder again does not count as nested.
bool CheckNewFolderLocation(const std::u16string& oldFolder, const std::u16string& newFolder)
{
    const std::u16string a = FolderOf(oldFolder), b = FolderOf(newFolder);
    // A root, or one folder inside the other, would copy into itself.
    const bool root = b == u"/" || DriveOf(b) == RemoveTrailingBackslash(b) ||
                      AddTrailingBackslash(DriveOf(b)) == b;
    // The trailing separators make the prefix test exact: "/u/docs/" is a prefix of
    // "/u/docs/sub/", which is refused, but not of "/u/docs2/", which differs at its eighth
    // character. Both directions are tested, since the new folder may also contain the old one.
    const bool nested = a != b && ((b.size() > a.size() && b.compare(0, a.size(), a) == 0) ||
                                   (a.size() > b.size() && a.compare(0, b.size(), b) == 0));
    if (root || nested) {
        ShowInformation("This file location is not allowed.");
        return false;
    }
    return TOptionsHolder::CheckFileLocation(newFolder);
}

// The switch and its value are two separate arguments. If the switch has no value the list stays
// empty, and the next start gets no arguments from here.
std::vector<std::u16string> RestartArguments()
{
    std::vector<std::u16string> args;
    const std::u16string sfn = SwitchValue(swSFN);
    if (!sfn.empty()) {
        args.push_back(u"-sfn");
        args.push_back(sfn);
    }
    return args;
}

// Returns true only once the program has been told to close. Each earlier step can stop the
// restart: the user's refusal, other instances left running, or a system data file that cannot be
// saved. An empty userFolder means that no folder move is requested.
bool ConfirmOptionsRestart(const std::u16string& userFolder, int guiZoom, bool loadedSettings)
{
    TAppDialogHooks& h = AppDialogHooks();
    // A confirmed loading of settings has asked for the restart already.
    if (!loadedSettings && !h.MainWindowClosing() &&
        AskMessageBox("Scrivora needs to be restarted in order for the configuration changes to take effect.",
                      mkConfirmation, mbOK | mbCancel) != mrOk)
        return false;
    // Asked before anything is written, so a user who cancels here leaves no folder or zoom
    // request behind for the next start.
    if (!OtherInstancesAsk())
        return false;
    // The folder and zoom are only requests, kept in the system data for the next start, so they
    // must be on disk before the program closes. If saving fails the error is shown and the
    // program goes on running.
    if (!loadedSettings) {
        TSysData* sd = GetSysData();
        if (!userFolder.empty())
            sd->Write(sdRequestedUserFolder, Utf16ToUtf8(RemoveTrailingBackslash(userFolder)));
        sd->Write(sdGuiZoom, std::to_string(guiZoom));
        if (!sd->Save()) {
            AskFileAccessError(sd->FileName(), 1);
            return false;
        }
    }
    // The settings file now holds what the next start reads.
    if (loadedSettings)
        if (TOptionsHolder* holder = GetOptionsHolder())
            holder->SkipSaveOnExit = true;
    // The last step, after the requests are saved or the holder has been told to skip its own
    // save; otherwise closing could write the old options over a settings file that was just
    // loaded.
    h.CloseForRestart(RestartArguments());
    return true;
}

// ---------------------------------------------------------------------------

TOptionsEditorForm::TOptionsEditorForm(TComponent* AOwner, int category)
    : TFormatDlgForm(AOwner, u"Options", 24000), Category(std::clamp(category, 0, ocCount - 1))
{
    // The folder and zoom at opening are kept beside the edited values, because ShowOptionsDialog
    // compares the two to decide whether a restart is needed.
    UserFolderAtOpen = GetProgramFolder(pfUserFolder);
    GuiZoomAtOpen = GuiZoom = ReadGuiZoom(GetSysData());
    TOptionsHolder::CopyOptionRecords(LiveOptions(), Work);
    // Taken before a control exists that could change a colour. Colour edits go to the live modes,
    // so this snapshot and FColorModeAtOpen are what RestoreOnCancel has to go back to.
    SnapshotColorModes();
    if (TOptionsHolder* holder = GetOptionsHolder())
        std::copy(holder->ColorMode, holder->ColorMode + 2, FColorModeAtOpen);
    RenderAtOpen = Work.General->TxtRender;
    FavFonts = GetOptionsHolder() ? GetOptionsHolder()->FavFonts : std::string();
    // Must come before Build, which fills the scheme box from FPresetNames. Names and schemes
    // share their index, so the box's item index also selects the entry of FPresets.
    FPresets = BuildColorSchemeList(FPresetNames);
    Build();
    FBuilt = true;
    // Comes after Build, since it shows one of the pages and fills the controls from Work.
    SelectCategory(Category);
}

// Work holds the form's own copies of the records, so they are released here whether the dialog
// ended with OK or Cancel.
TOptionsEditorForm::~TOptionsEditorForm() { TOptionsHolder::FreeOptionRecords(Work); }

// Finds the box of one option by searching the boxes made so far. The result is null when no box
// shows that bit, so callers test it before use.
TCheckBox* TOptionsEditorForm::FlagBox(TOptionWord word, uint8_t bit) const
{
    for (const auto& [flag, box] : FlagBoxes)
        if (flag->Word == word && flag->Bit == bit)
            return box;
    return nullptr;
}

void TOptionsEditorForm::Build()
{
    CatLstBx = new TListBox(this);
    CatLstBx->SetParent(this);
    CatLstBx->SetItems(std::vector<std::u16string>(std::begin(kCategories), std::end(kCategories)));
    CatLstBx->ItemHeight = ScaleByUIFont(24);
    // RefreshControls sets this list's index itself. The Refreshing test keeps that from coming
    // back here and starting another SelectCategory.
    CatLstBx->OnChange = [this](TObject*) {
        if (!Refreshing && CatLstBx->ItemIndex() >= 0)
            SelectCategory(CatLstBx->ItemIndex());
    };
    // The panels have to exist before BuildPages, which gives them to the controls as parents.
    for (TPanel*& p : Pages) {
        p = NewPanel(this);
    }
    BuildPages();
}

// Makes the controls page by page, each page with its own grid, and sizes the form at the end. No
// option values are put in here; apart from a few fixed starting indexes that is left to
// RefreshControls. The order of the calls is the order on the page, because each one takes the
// next free row.
void TOptionsEditorForm::BuildPages()
{
    const int gap = ScaleByUIFont(4);
    std::vector<std::unique_ptr<TLayoutGrid>> grids;
    std::vector<int> rows(ocCount, 0);
    for (int i = 0; i < ocCount; ++i)
        grids.push_back(std::make_unique<TLayoutGrid>(gap));
    // Hands out the page's next free row and counts it as used. After the last control the counter
    // names the first empty row, which later becomes the stretching one.
    auto row = [&](int page) { return rows[size_t(page)]++; };
    // One handler serves nearly all value controls; ControlChange tells them apart by the sender.
    auto change = [this](TObject* s) { ControlChange(s); };
    // ButtonClick recognises these buttons by their caption, accelerator marks included. A caption
    // changed here must be changed there too, or the button does nothing but refresh the controls.
    auto button = [&](int page, const std::u16string& caption) {
        TButton* b = NewButton(Pages[page], caption);
        b->SetWidth(ScaleByUIFont(180));
        b->OnClick = [this](TObject* s) { ButtonClick(s); };
        FButtonsOfRow.push_back(b);
        return b;
    };
    // A control with its caption before it, in the page's next row.
    auto labelled = [&](int page, const std::u16string& caption, TWinControl* control, int width) {
        int r = row(page);
        AddLabelled(*grids[size_t(page)], caption, control, r, 0, 1, 1, width, 0, false);
    };
    // Adds a box for each table row of this page and word. An empty bit list means no filter. The
    // boxes come in the table's order, not in that of the list, so an order across words needs
    // several calls. With a grid given they stand side by side in its row 0, starting at the given
    // column; otherwise each takes a page row of its own.
    auto addFlags = [&](int page, TOptionWord word, std::initializer_list<uint8_t> bits, TLayoutGrid* into = nullptr,
                        int column = 0) {
        for (const TOptionFlag& f : OptionFlagTable()) {
            if (f.Page != page || f.Word != word)
                continue;
            if (bits.size() && std::find(bits.begin(), bits.end(), f.Bit) == bits.end())
                continue;
            TCheckBox* box = NewCheck(Pages[page], f.Caption, 0, false);
            box->OnClick = change;
            FlagBoxes.emplace_back(&f, box);
            if (into)
                into->Add(box, 0, column++);
            else
                grids[size_t(page)]->Add(box, row(page), 0, 1, 2);
        }
    };

    // General.
    {
        const int p = ocGeneral;
        TLayoutGrid& g = *grids[size_t(p)];
        UserNameEdt = new TEdit(this);
        UserNameEdt->SetParent(Pages[p]);
        UserNameEdt->OnChange = change;
        int r = row(p);
        AddLabelled(g, u"User &name:", UserNameEdt, r, 0, 1, 1, ScaleByUIFont(220));
        MeasureCmbBx = NewList(Pages[p], 0, {u"Centimeters", u"Inches", u"Points", u"Picas", u"Millimeters"});
        MeasureCmbBx->OnChange = change;
        labelled(p, u"&Measurement system:", MeasureCmbBx, ScaleByUIFont(140));
        addFlags(p, owGeneral, {4, 24, 25, 26, 27, 29});
        addFlags(p, owDOff, {14, 15, 12});
        HistEdt = NewNumber(Pages[p], 0, 0, 30, 0, u"", 1);
        HistEdt->OnValChange = change;
        labelled(p, u"Number of items in the &histories:", HistEdt, ScaleByUIFont(70));
        addFlags(p, owDOff, {8});
        // The caption takes column 0 of the nested grid, so the boxes start at column 1: files,
        // folders, search and eBook metadata land in columns 1 to 4 of one row.
        TLayoutGrid* clear = g.AddGrid(row(p), 0, 1, 2, gap);
        clear->Add(NewLabel(Pages[p], u"Clear on closing:"), 0, 0);
        addFlags(p, owDOff, {9, 10, 11, 16}, clear, 1);
        UserFolderEdt = new TEdit(this);
        UserFolderEdt->SetParent(Pages[p]);
        UserFolderEdt->SetReadOnly(true);
        r = row(p);
        g.Add(NewLabel(Pages[p], u"User files:", UserFolderEdt), r, 0);
        TLayoutGrid* uf = g.AddGrid(r, 1, 1, 1, gap);
        uf->Add(UserFolderEdt, 0, 0, 1, 1, ScaleByUIFont(220));
        BrowseBtn = NewButton(Pages[p], u"Bro&wse...");
        BrowseBtn->OnClick = [this](TObject* s) { ButtonClick(s); };
        uf->Add(BrowseBtn, 0, 1);
        TLayoutGrid* b = g.AddGrid(row(p), 0, 1, 2, gap);
        b->Add(button(p, u"Option&al Messages..."), 0, 0);
        b->Add(button(p, u"Address &Books..."), 0, 1);
        b->Add(button(p, u"Save to File..."), 1, 0);
        LoadBtn = button(p, u"Load from File...");
        b->Add(LoadBtn, 1, 1);
        // Loading settings from a file is switched off for the whole session when the program was
        // started with this switch. RefreshControls does not touch the button, so the state set
        // here stays.
        LoadBtn->SetEnabled(!HasSwitch(swDLS));
    }
    // View.
    {
        const int p = ocView;
        TLayoutGrid& g = *grids[size_t(p)];
        // The page's boxes in the table's order; the full-screen ones below.
        for (const TOptionFlag& f : OptionFlagTable())
            if (f.Page == p && f.Word != owFullScreen) {
                TCheckBox* box = NewCheck(Pages[p], f.Caption, 0, false);
                box->OnClick = change;
                FlagBoxes.emplace_back(&f, box);
                g.Add(box, row(p), 0, 1, 2);
            }
        FldShadingCmbBx = NewList(Pages[p], 0, {u"Never", u"When the \"Special Symbols\" mode is on", u"Always"});
        FldShadingCmbBx->OnChange = change;
        labelled(p, u"&Field shading:", FldShadingCmbBx, ScaleByUIFont(240));
        ViewKindCmbBx = NewList(Pages[p], 0, {u"Formatted documents", u"Plain text documents"});
        // This box is no option itself but chooses which of two view modes the next box shows.
        // RefreshControls only reads its index, so the starting choice has to be made here.
        ViewKindCmbBx->SetItemIndex(0);
        // A change of the document kind matches no branch of ControlChange and so stores nothing;
        // it only reaches the closing RefreshControls, which shows the view mode of the other
        // kind.
        ViewKindCmbBx->OnChange = change;
        ViewModeCmbBx = NewList(Pages[p], 0, {u"Draft", u"Draft (wrap to window)", u"Print Layout",
                                              u"The view mode of the last active document"});
        ViewModeCmbBx->OnChange = change;
        int r = row(p);
        g.Add(NewLabel(Pages[p], u"Default view &mode:", ViewKindCmbBx), r, 0);
        TLayoutGrid* vm = g.AddGrid(r, 1, 1, 1, gap);
        vm->Add(ViewKindCmbBx, 0, 0, 1, 1, ScaleByUIFont(150));
        vm->Add(ViewModeCmbBx, 0, 1, 1, 1, ScaleByUIFont(240));
        TLayoutGrid* fs = g.AddGrid(row(p), 0, 1, 2, gap);
        fs->Add(NewLabel(Pages[p], u"In full screen mode, hide:"), 0, 0, 1, 4);
        // Counts the boxes to place them four to a row below the caption: the sixth one, k = 5,
        // goes to row 1 + 5 / 4 = 2, column 1. The hidden box is the last in the table, so
        // counting it leaves no gap.
        int k = 0;
        for (const TOptionFlag& f : OptionFlagTable())
            if (f.Page == p && f.Word == owFullScreen) {
                TCheckBox* box = NewCheck(Pages[p], f.Caption, 0, false);
                box->OnClick = change;
                FlagBoxes.emplace_back(&f, box);
                // This desktop has no taskbar of the program's to hide; the bit stays.
                if (f.Bit == 7)
                    box->SetVisible(false);
                else
                    fs->Add(box, 1 + k / 4, k % 4);
                ++k;
            }
        g.Add(button(p, u"Default &Zoom..."), row(p), 0);
    }
    // Edit.
    {
        const int p = ocEdit;
        TLayoutGrid& g = *grids[size_t(p)];
        addFlags(p, owEdit, {});
        addFlags(p, owDOn, {});
        addFlags(p, owDOff, {});
        ColHCmbBx = NewList(Pages[p], 0, {u"Enabled, and saved to document files",
                                          u"Enabled, but not saved to document files", u"Disabled"});
        ColHCmbBx->OnChange = change;
        labelled(p, u"Colla&psible headings:", ColHCmbBx, ScaleByUIFont(260));
        BellEdt = NewUnitEdit(Pages[p], 0, 0, 15840, 10);
        BellEdt->OnValChange = change;
        labelled(p, u"Margin bell area:", BellEdt, ScaleByUIFont(90));
        HLinkColCmbBx = new TColorPalComboBox(this);
        HLinkColCmbBx->SetParent(Pages[p]);
        HLinkColCmbBx->SetSpecial(0, ColorAutomatic, u"Auto", clWindowText);
        HLinkColCmbBx->OnChange = change;
        labelled(p, u"Hyperlink color:", HLinkColCmbBx, ScaleByUIFont(140));
        TLayoutGrid* cf = g.AddGrid(row(p), 0, 1, 2, gap);
        cf->Add(NewLabel(Pages[p], u"Copy to the clipboard as:"), 0, 0);
        addFlags(p, owClipFmts, {}, cf, 1);
        g.Add(button(p, u"Text &Cursor Options..."), row(p), 0);
    }
    // Load/Save.
    {
        const int p = ocLoadSave;
        TLayoutGrid& g = *grids[size_t(p)];
        // The load and save options are added in several calls so that the binary graphics box
        // stands right below the compact RTF box it depends on.
        addFlags(p, owLoadSave, {0});
        addFlags(p, owDOff, {6});
        addFlags(p, owLoadSave, {1, 2, 3, 6, 8, 9});
        addFlags(p, owDOn, {});
        addFlags(p, owDOff, {5});
        SafeguardChkBx = NewCheck(Pages[p], u"&Safeguard every", 0, false);
        SafeguardChkBx->OnClick = change;
        SafeguardEdt = NewNumber(Pages[p], 0, 0, 120, 0, u"", 1);
        SafeguardEdt->OnValChange = change;
        TLayoutGrid* sg = g.AddGrid(row(p), 0, 1, 2, gap);
        sg->Add(SafeguardChkBx, 0, 0);
        sg->Add(SafeguardEdt, 0, 1, 1, 1, ScaleByUIFont(70));
        sg->Add(NewLabel(Pages[p], u"minutes"), 0, 2);
        sg->AddStretch(0, 3);
        TLayoutGrid* b = g.AddGrid(row(p), 0, 1, 2, gap);
        b->Add(button(p, u"&Backup Files..."), 0, 0);
        b->Add(button(p, u"Save Plain &Text Files As..."), 0, 1);
        b->Add(button(p, u"Document F&ormats && Templates..."), 1, 0);
        DefaultsForCmbBx = NewList(Pages[p], 0, {u"Formatted documents", u"Plain text documents"});
        DefaultsForCmbBx->SetItemIndex(0);
        TLayoutGrid* df = g.AddGrid(row(p), 0, 1, 2, gap);
        AddLabelled(*df, u"&Defaults for", DefaultsForCmbBx, 0, 0, 1, 1, ScaleByUIFont(160));
        // The caption and its box fill columns 0 and 1, so the three buttons go to columns 2, 3
        // and 4.
        int c = 2;
        for (int32_t id : {kFontCommand, kParagraphCommand, kPageCommand}) {
            std::u16string name = AppDialogHooks().CommandName(id);
            if (name.empty())
                name = id == kFontCommand ? u"Font format" : id == kParagraphCommand ? u"Paragraph format" : u"Page settings";
            TButton* fb = NewButton(Pages[p], name);
            fb->Hint = name;
            fb->ShowHint = true;
            fb->SetWidth(ScaleByUIFont(110));
            // The command is captured by value, since the loop variable is gone by the time the
            // button is clicked.
            fb->OnClick = [this, id](TObject*) { DefaultsForClick(id); };
            df->Add(fb, 0, c++);
        }
    }
    // Colors.
    {
        const int p = ocColors;
        TLayoutGrid& g = *grids[size_t(p)];
        ModeCmbBx = NewList(Pages[p], 0, {u"Light", u"Dark", u"Custom"});
        ModeCmbBx->OnChange = change;
        labelled(p, u"Color &mode:", ModeCmbBx, ScaleByUIFont(140));
        AutoModeChkBx = NewCheck(Pages[p], u"&Automatically switch between\rthe Light and Dark modes", 0, false);
        AutoModeChkBx->OnClick = change;
        // The box is made in either case because RefreshControls sets its tick without a test.
        // When the switching is not offered it is hidden and uses up no row.
        if (AutoColorModeOffered())
            g.Add(AutoModeChkBx, row(p), 0, 1, 2);
        else
            AutoModeChkBx->SetVisible(false);
        GuiColCmbBx = new TColorPalComboBox(this);
        GuiColCmbBx->SetParent(Pages[p]);
        GuiColCmbBx->OnChange = change;
        labelled(p, u"&Window color:", GuiColCmbBx, ScaleByUIFont(140));
        PresetCmbBx = NewList(Pages[p], 0, FPresetNames);
        PresetCmbBx->OnChange = change;
        labelled(p, u"Color &scheme:", PresetCmbBx, ScaleByUIFont(200));
        ColItemLstBx = new TListBox(this);
        ColItemLstBx->SetParent(Pages[p]);
        ColItemLstBx->ItemHeight = ScaleByUIFont(18);
        ColItemLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& rc, UINT st) { ColItemLstBxDrawItem(i, dc, rc, st); };
        // The names follow kDocColorOrder, the same array SelectedDocColor and the drawing method
        // use, so a row number means the same colour in all three.
        std::vector<std::u16string> colorNames;
        for (int c : kDocColorOrder)
            colorNames.push_back(DocColorName(c));
        ColItemLstBx->SetItems(colorNames);
        ColItemLstBx->SetItemIndex(0);
        // Selecting another row stores nothing; ControlChange runs on to RefreshControls, which
        // loads that row's colour into the colour box.
        ColItemLstBx->OnChange = change;
        int r = row(p);
        g.Add(NewLabel(Pages[p], u"&Document colors:", ColItemLstBx), r, 0, 1, 2);
        r = row(p);
        g.Add(ColItemLstBx, r, 0, 1, 1, ScaleByUIFont(240), ScaleByUIFont(200));
        TLayoutGrid* cc = g.AddGrid(r, 1, 1, 1, gap);
        DocColCmbBx = new TColorPalComboBox(this);
        DocColCmbBx->SetParent(Pages[p]);
        // The value -1 goes between this box and the scheme unchanged, so an entry of -1 appears
        // here as "System Color" rather than as a colour.
        DocColCmbBx->SetSpecial(0, -1, u"System Color", ColorNoSample);
        DocColCmbBx->OnChange = change;
        AddLabelledAbove(*cc, u"C&olor:", DocColCmbBx, 0, 0, 1, 1, ScaleByUIFont(140));
        RestoreColBtn = NewButton(Pages[p], u"&Restore Default Colors");
        RestoreColBtn->SetWidth(ScaleByUIFont(160));
        RestoreColBtn->OnClick = change;
        cc->Add(RestoreColBtn, 2, 0);
        cc->AddStretch(3, 0);
    }
    // Spellcheck.
    {
        const int p = ocSpellcheck;
        addFlags(p, owSpell, {});
        grids[size_t(p)]->Add(button(p, u"&Spellcheckers && Dictionaries..."), row(p), 0);
    }
    // Text Layout.
    {
        const int p = ocTextLayout;
        TLayoutGrid& g = *grids[size_t(p)];
        addFlags(p, owDOn, {});
        // The item index is stored as TxtRender, so the order must stay as it is. The last two
        // entries exist only with Direct2D, which is why they come at the end and the first three
        // keep their numbers either way.
        std::vector<std::u16string> render = {u"GDI", u"GDI, grayscale smoothing", u"GDI, ClearType smoothing"};
        if (Direct2DAvailable()) {
            render.push_back(u"Antialiased, natural spacing");
            render.push_back(u"Antialiased, symmetric");
        }
        RenderCmbBx = NewList(Pages[p], 0, render);
        RenderCmbBx->OnChange = change;
        labelled(p, u"&Render document text using", RenderCmbBx, ScaleByUIFont(220));
        addFlags(p, owGeneral, {});
        TLayoutGrid* b = g.AddGrid(row(p), 0, 1, 2, gap);
        b->Add(button(p, u"&My Favorite Fonts..."), 0, 0);
        b->Add(button(p, u"Font Si&zes..."), 0, 1);
    }
    // Accessibility.
    {
        const int p = ocAccessibility;
        AccelCmbBx = NewList(Pages[p], 0, {u"System", u"Always", u"Never"});
        AccelCmbBx->OnChange = change;
        labelled(p, u"Show &keyboard accelerators:", AccelCmbBx, ScaleByUIFont(120));
        std::vector<std::u16string> sizes;
        // Eleven sizes from 100 to 150 percent in steps of 5. RefreshControls and ControlChange
        // convert between size and index with the same numbers: 125 is item (125 - 100) / 5 = 5,
        // and item 5 gives 100 + 5 * 5 = 125.
        for (int z = 100; z <= 150; z += 5)
            sizes.push_back(Format(u"%d%%", {z}));
        GuiSizeCmbBx = NewList(Pages[p], 0, sizes);
        GuiSizeCmbBx->OnChange = change;
        labelled(p, u"Size of &text and controls:", GuiSizeCmbBx, ScaleByUIFont(90));
        addFlags(p, owDOn, {});
        addFlags(p, owDOff, {});
    }

    // Every page takes the size of the largest; the form fits it within the screen.
    SIZE need{0, 0};
    // The stretching row after the last control and the stretching column 2 take up the spare
    // space, so the controls of a short page stay together at the top left instead of spreading
    // over the common size.
    for (int i = 0; i < ocCount; ++i) {
        grids[size_t(i)]->SetRowStretch(rows[size_t(i)], 1);
        grids[size_t(i)]->SetColumnStretch(2, 1);
        const SIZE s = grids[size_t(i)]->SizeHint();
        need.cx = std::max(need.cx, s.cx);
        need.cy = std::max(need.cy, s.cy);
    }
    const int margin = ScaleByUIFont(8), listWidth = ScaleByUIFont(130);
    const RECT work = GetMainMonitorWorkArea();
    const int rowHeight = FButtons->ButtonHeight + FButtons->BottomMargin;
    // Limits the page height to what the work area leaves after the button row, three margins and
    // some room for the window frame. Only the height is limited here; the width stays that of the
    // widest page.
    need.cy = std::min<int>(need.cy, (work.bottom - work.top) - rowHeight - 3 * margin - ScaleByUIFont(40));
    // With a margin of 8, a list 130 wide and pages 400 wide, the client width is 8 + 130 + 8 +
    // 400 + 8 = 554. The pages then start at 2 * 8 + 130 = 146 and end at 546, one margin before
    // the edge.
    SetClientSize(margin + listWidth + margin + need.cx + margin, margin + need.cy + margin + rowHeight);
    CatLstBx->SetBounds(margin, margin, listWidth, need.cy);
    for (int i = 0; i < ocCount; ++i) {
        Pages[i]->SetBounds(2 * margin + listWidth, margin, need.cx, need.cy);
        // The rectangle starts at 0, 0 because the controls are children of the page's panel and
        // are placed relative to it.
        grids[size_t(i)]->Apply(RECT{0, 0, need.cx, need.cy});
    }
    FinishLayout();
}

// Shows one page and hides the others. The number is clamped, so a remembered or passed category
// out of range still opens a page. Category is also what ShowOptionsDialog remembers for the next
// opening.
void TOptionsEditorForm::SelectCategory(int category)
{
    Category = std::clamp(category, 0, ocCount - 1);
    for (int i = 0; i < ocCount; ++i)
        Pages[i]->SetVisible(i == Category);
    SetHelpTopic(24000 + Category);
    RefreshControls();
}

// Sets the controls from Work, the live colour modes and the values held by the form. It runs
// after each accepted change, also while the user is typing in a field. A return added before the
// end would leave Refreshing set, and the category list would no longer react.
void TOptionsEditorForm::RefreshControls()
{
    Refreshing = true;
    const TGeneralOptions& g = *Work.General;
    CatLstBx->SetItemIndex(Category);
    for (const auto& [flag, box] : FlagBoxes) {
        const bool set = (GetOptionWord(Work, flag->Word) >> flag->Bit) & 1;
        // All four clipboard formats off is stored as 0, which copies them all.
        box->SetChecked(flag->Inverted ? !set : set);
    }
    // Written only when it differs, because this also runs while the user types here, and setting
    // the same text again would disturb the caret. The number fields below compare parsed values
    // for the same reason, so a number stays the way it was typed.
    if (UserNameEdt->Text() != g.UsrName)
        UserNameEdt->SetText(g.UsrName);
    MeasureCmbBx->SetItemIndex(std::clamp(g.Measurements, 0, 4));
    if (HistEdt->ParseText(HistEdt->Text()) != g.Histories)
        HistEdt->SetValue(g.Histories);
    // With no history items these options have no effect, so their boxes are disabled. Their bits
    // in Work are left alone and count again once the number is above 0.
    for (uint8_t bit : {8, 9, 10, 11, 16})
        if (TCheckBox* b = FlagBox(owDOff, bit))
            b->SetEnabled(g.Histories > 0);
    // In portable mode the recycle bin box is shown ticked and locked, and the folder cannot be
    // changed. Only the display is forced; the option bit in Work keeps its value.
    if (IsPortable()) {
        if (TCheckBox* b = FlagBox(owDOff, 15)) {
            b->SetChecked(true);
            b->SetEnabled(false);
        }
        BrowseBtn->SetEnabled(false);
    }
    UserFolderEdt->SetText(PendingUserFolder.empty() ? UserFolderAtOpen : PendingUserFolder);
    if (TCheckBox* b = FlagBox(owDOff, 6))
        b->SetEnabled(Work.LoadSave->Flags & lsCompactRtf);
    // An interval of 0 means that the safeguard is off; there is no separate flag. The field is
    // then emptied and disabled instead of showing 0.
    SafeguardChkBx->SetChecked(Work.LoadSave->AutoSave != 0);
    SafeguardEdt->SetEnabled(Work.LoadSave->AutoSave != 0);
    if (Work.LoadSave->AutoSave == 0)
        SafeguardEdt->SetUndefined(true);
    else if (SafeguardEdt->ParseText(SafeguardEdt->Text()) != Work.LoadSave->AutoSave)
        SafeguardEdt->SetValue(Work.LoadSave->AutoSave);
    // Underlining depends on checking as you type, which is bit 7 of the same word; without it the
    // box is disabled but keeps its tick.
    if (TCheckBox* b = FlagBox(owSpell, 8))
        b->SetEnabled(Work.General->SCFlags & (1 << 7));

    FldShadingCmbBx->SetItemIndex(std::clamp(Work.View->FldShading, 0, 2));
    const bool plain = ViewKindCmbBx->ItemIndex() == 1;
    // The "last active document" bit of this document kind outranks the stored mode, so it is
    // tested first. Otherwise the mode code is looked up in kViewModeOfChoice: code 2 is found at
    // index 1, "Draft (wrap to window)", and an unknown code shows as "Print Layout", index 2.
    if (Work.General->FlagsDOn & (plain ? dnLastViewModePlainText : dnLastViewModeFormatted))
        ViewModeCmbBx->SetItemIndex(3);
    else {
        const int32_t mode = plain ? Work.NewDoc->ViewModeTXT : Work.NewDoc->ViewMode;
        const int32_t* at = std::find(std::begin(kViewModeOfChoice), std::end(kViewModeOfChoice), mode);
        ViewModeCmbBx->SetItemIndex(at == std::end(kViewModeOfChoice) ? 2 : int(at - std::begin(kViewModeOfChoice)));
    }
    ColHCmbBx->SetItemIndex(std::clamp(Work.Edit->ColH, 0, 2));
    if (BellEdt->GetTwips() != Work.Edit->MargBellArea || BellEdt->Text().empty())
        BellEdt->SetTwips(Work.Edit->MargBellArea);
    if (HLinkColCmbBx->Color32() != int32_t(Work.Edit->HLinkColor))
        HLinkColCmbBx->SetColor32(int32_t(Work.Edit->HLinkColor));

    // Colours: the current mode and what it holds.
    const int mode = CurrentColorMode();
    ModeCmbBx->SetItemIndex(mode);
    if (TOptionsHolder* holder = GetOptionsHolder())
        AutoModeChkBx->SetChecked(holder->ColorMode[1] != 0);
    const TColorMode& live = ColorModes().Live[mode];
    if (GuiColCmbBx->Color32() != int32_t(live.Background))
        GuiColCmbBx->SetColor32(int32_t(live.Background));
    // The first scheme equal to the live colours is selected. Once the user changes a single
    // colour none may match, and the index stays -1, so the box shows no scheme.
    int preset = -1;
    for (size_t i = 0; i < FPresets.size() && preset < 0; ++i)
        if (SameScheme(*FPresets[i], live.Scheme))
            preset = int(i);
    PresetCmbBx->SetItemIndex(preset);
    const int item = SelectedDocColor(ColItemLstBx);
    if (DocColCmbBx->Color32() != live.Scheme.Colors[item])
        DocColCmbBx->SetColor32(live.Scheme.Colors[item]);
    ColItemLstBx->Invalidate();
    // Offers the restoring only while the current mode differs from its built-in form, window
    // colour included.
    RestoreColBtn->SetEnabled(!SameMode(live, ColorModes().BuiltIn[mode]));

    // The stored rendering may be one this list lacks. With three entries a stored 4 is shown as
    // item 2; Work keeps the 4 unless the user picks another entry.
    const int renderCount = RenderCmbBx->Count();
    RenderCmbBx->SetItemIndex(std::clamp(Work.General->TxtRender, 0, renderCount - 1));
    AccelCmbBx->SetItemIndex(std::clamp(Work.General->KAccels, 0, 2));
    GuiSizeCmbBx->SetItemIndex((std::clamp(GuiZoom, 100, 150) - 100) / 5);
    Refreshing = false;
}

// The common handler of the value controls. Option boxes are looked up first and return from the
// loop; the other controls are told apart by the chain below. A field with unusable input returns
// early, without a refresh, so that the text being typed is not replaced.
void TOptionsEditorForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    TGeneralOptions& g = *Work.General;
    for (const auto& [flag, box] : FlagBoxes) {
        if (box != sender)
            continue;
        // For inverted options a tick clears the bit: with all clipboard bits clear, unticking
        // "HTML" sets bit 1 and gives the value 2.
        const bool on = flag->Inverted ? !box->Checked() : box->Checked();
        uint32_t w = GetOptionWord(Work, flag->Word);
        w = on ? (w | (1u << flag->Bit)) : (w & ~(1u << flag->Bit));
        // Vudov Uzoz needs checking as you type, so the two are switched together. Disabling it
        // this way also sets a marker bit, and only with that marker does enabling the spelling
        // later offer it again. If the user declines to disable, bit 7 goes back into w, and the
        // refresh below ticks the box again.
        if (flag->Word == owSpell && flag->Bit == 7) {
            uint32_t& edit = Work.Edit->Flags;
            if (on && !(edit & eoVudovUzoz) && (edit & eoVudovUzozOffWithSpelling)) {
                if (AskOptionalMessage("Spellcheck-As-You-Type is now enabled. Would you like to also enable the "
                                       "Scrivora Vudov Uzoz feature (Tools | Vudov Uzoz)?",
                                       mkConfirmation, 34) == mrYes)
                    edit = (edit | eoVudovUzoz) & ~eoVudovUzozOffWithSpelling;
            } else if (!on && (edit & eoVudovUzoz)) {
                if (AskOptionalMessage("Spellcheck-As-You-Type is required by the Scrivora Vudov Uzoz feature (Tools "
                                       "| Vudov Uzoz). Disabling Spellcheck-As-You-Type will also disable Vudov "
                                       "Uzoz.\r\rDo you still want to disable Spellcheck-As-You-Type?",
                                       mkConfirmation, 33) == mrYes)
                    edit = (edit & ~eoVudovUzoz) | eoVudovUzozOffWithSpelling;
                else
                    w |= 1u << 7;
            }
        }
        // Which fonts the program offers depends on this bit, so ApplyOk has to rebuild the font
        // lists.
        if (flag->Word == owGeneral && flag->Bit == 28)
            FavFontsChanged = true;
        SetOptionWord(Work, flag->Word, w);
        RefreshControls();
        return;
    }
    if (sender == UserNameEdt)
        g.UsrName = UserNameEdt->Text();
    else if (sender == MeasureCmbBx)
        g.Measurements = std::max(0, MeasureCmbBx->ItemIndex());
    else if (sender == HistEdt) {
        // Invalid input leaves the last good number in Work. The field itself is checked again
        // before OK or saving to a file.
        if (!HistEdt->IsValid())
            return;
        g.Histories = HistEdt->ParseText(HistEdt->Text());
    } else if (sender == SafeguardChkBx)
        Work.LoadSave->AutoSave = SafeguardChkBx->Checked() ? 3 : 0;
    else if (sender == SafeguardEdt) {
        // An empty field also occurs while the safeguard is being switched off, and must not count
        // as a new interval.
        if (SafeguardEdt->Text().empty() || !SafeguardEdt->IsValid())
            return;
        Work.LoadSave->AutoSave = SafeguardEdt->ParseText(SafeguardEdt->Text());
    } else if (sender == FldShadingCmbBx)
        Work.View->FldShading = std::max(0, FldShadingCmbBx->ItemIndex());
    else if (sender == ViewModeCmbBx) {
        // Item 3 sets only the bit for this document kind and keeps the stored mode. An explicit
        // choice clears the bit, since it would otherwise outrank the mode, and stores the code:
        // choice 0, "Draft", becomes 1.
        const bool plain = ViewKindCmbBx->ItemIndex() == 1;
        const uint32_t bit = plain ? dnLastViewModePlainText : dnLastViewModeFormatted;
        const int choice = ViewModeCmbBx->ItemIndex();
        if (choice == 3)
            g.FlagsDOn |= bit;
        else if (choice >= 0) {
            g.FlagsDOn &= ~bit;
            (plain ? Work.NewDoc->ViewModeTXT : Work.NewDoc->ViewMode) = kViewModeOfChoice[choice];
        }
    } else if (sender == ColHCmbBx)
        Work.Edit->ColH = std::max(0, ColHCmbBx->ItemIndex());
    else if (sender == BellEdt) {
        if (!BellEdt->IsValid())
            return;
        // The field works in the user's unit while the option is kept in twips, 1440 to the inch,
        // so the limit of 15840 is 11 inches.
        Work.Edit->MargBellArea = std::clamp(UnitHundredthsToTwips(BellEdt->ParseText(BellEdt->Text())), 0, 15840);
    } else if (sender == HLinkColCmbBx)
        Work.Edit->HLinkColor = COLORREF(HLinkColCmbBx->Color32());
    else if (sender == RenderCmbBx) {
        // The new rendering shows at once; Cancel puts the old one back.
        g.TxtRender = std::max(0, RenderCmbBx->ItemIndex());
        // Rendering is written to the live options as well, and the order matters: first the
        // value, then the units and the layout that take it over, and last the new layout of the
        // open documents. RestoreOnCancel goes through the same steps.
        if (LiveOptions().General)
            LiveOptions().General->TxtRender = g.TxtRender;
        if (GetOptionsHolder())
            GetOptionsHolder()->ApplyToUnits();
        OptionsHooks().ApplyToLayout();
        AppDialogHooks().RelayoutAllDocForms();
    } else if (sender == AccelCmbBx)
        g.KAccels = std::max(0, AccelCmbBx->ItemIndex());
    else if (sender == GuiSizeCmbBx)
        GuiZoom = 100 + 5 * std::max(0, GuiSizeCmbBx->ItemIndex());
    else if (sender == ModeCmbBx || sender == AutoModeChkBx || sender == PresetCmbBx || sender == DocColCmbBx ||
             sender == GuiColCmbBx || sender == RestoreColBtn) {
        TOptionsHolder* holder = GetOptionsHolder();
        if (sender == ModeCmbBx && holder && ModeCmbBx->ItemIndex() >= 0)
            holder->ColorMode[0] = uint8_t(ModeCmbBx->ItemIndex());
        else if (sender == AutoModeChkBx && holder)
            holder->ColorMode[1] = AutoModeChkBx->Checked() ? 1 : 0;
        else if (sender == PresetCmbBx) {
            // ApplyPreset marks the change, applies the colours and refreshes by itself, so the
            // common steps below are skipped.
            ApplyPreset(PresetCmbBx->ItemIndex());
            return;
        } else {
            // Colours are edited in the live mode rather than in Work, so the program shows them
            // behind the open dialog. Both modes' saved values come back on Cancel.
            TColorMode& live = ColorModes().Live[CurrentColorMode()];
            if (sender == DocColCmbBx)
                live.Scheme.Colors[SelectedDocColor(ColItemLstBx)] = DocColCmbBx->Color32();
            else if (sender == GuiColCmbBx)
                live.Background = COLORREF(GuiColCmbBx->Color32());
            else
                live = ColorModes().BuiltIn[CurrentColorMode()];
        }
        // Without this mark RestoreOnCancel would leave the changed colours in place.
        ColorsChanged = true;
        ApplyColorMode();
    }
    RefreshControls();
}

// Copies a scheme's document colours into the current mode; the window colour is kept. An index
// outside the list, such as the -1 of an empty selection, changes nothing.
void TOptionsEditorForm::ApplyPreset(int index)
{
    if (index < 0 || size_t(index) >= FPresets.size())
        return;
    std::copy(std::begin(FPresets[size_t(index)]->Colors), std::end(FPresets[size_t(index)]->Colors),
              ColorModes().Live[CurrentColorMode()].Scheme.Colors);
    ColorsChanged = true;
    ApplyColorMode();
    RefreshControls();
}

// Draws the sample from the colour the scheme resolves to in the current mode, so the rows follow
// each colour change as soon as RefreshControls invalidates the list. A row outside the range is
// drawn without content.
void TOptionsEditorForm::ColItemLstBxDrawItem(int index, HDC dc, const RECT& r, UINT state)
{
    if (index < 0 || index >= DocColorCount)
        return DrawColorRow(dc, r, state, nullptr);
    const int color = kDocColorOrder[index];
    const TColorRow row{GetSchemeColor(ColorModes().Live[CurrentColorMode()].Scheme, color), DocColorName(color), 1,
                        ScaleByUIFont(7), DT_NOPREFIX};
    DrawColorRow(dc, r, state, &row);
}

// Only notes the folder; the move itself is requested by ConfirmOptionsRestart after OK. The
// comparison is with the folder in use, not with an earlier choice, so going back to the original
// empties PendingUserFolder and no restart is asked for on its account.
void TOptionsEditorForm::ChooseUserFolder(const std::u16string& folder)
{
    if (folder.empty() || !CheckNewFolderLocation(UserFolderAtOpen, folder))
        return;
    const std::u16string f = FolderOf(folder);
    PendingUserFolder = f == FolderOf(UserFolderAtOpen) ? std::u16string() : f;
    RefreshControls();
}

// Opens the sub-dialog that belongs to the button. Those given parts of Work change the form's
// copy, so their results take effect with OK and are dropped with Cancel. The sender must be a
// button, as it is cast without a check.
void TOptionsEditorForm::ButtonClick(TObject* sender)
{
    auto* b = static_cast<TButton*>(sender);
    const std::u16string c = b->Caption();
    if (sender == BrowseBtn) {
        std::u16string folder = PendingUserFolder.empty() ? UserFolderAtOpen : PendingUserFolder;
        if (BrowseForFolder(u"Choose a folder for your user files:", folder))
            ChooseUserFolder(folder);
    } else if (c == u"Option&al Messages...")
        ShowOptionalMessagesDialog(Work.General->OptMsg);
    else if (c == u"Address &Books...")
        AppDialogHooks().ShowAddressBooks();
    else if (c == u"Save to File...")
        SaveToFile();
    else if (c == u"Load from File...")
        LoadFromFile();
    else if (c == u"Default &Zoom...")
        ShowDefaultZoomDialog(Work.View->DefZoom);
    else if (c == u"Text &Cursor Options...")
        AppDialogHooks().ShowCaretOptions();
    else if (c == u"&Backup Files...")
        ShowBackupFilesDialog(*Work.LoadSave);
    else if (c == u"Save Plain &Text Files As...")
        ShowPlainTextSettingsDialog(Work.LoadSave->TxtEncoding, Work.LoadSave->TxtLineEnd);
    else if (c == u"Document F&ormats && Templates...")
        ShowFormatsAndTemplatesDialog(*Work.Templates);
    else if (c == u"&Spellcheckers && Dictionaries...")
        AppDialogHooks().ShowSpellcheckerSettings();
    else if (c == u"Font Si&zes...") {
        // New font sizes need the same rebuilding of the font lists as a changed favourites list,
        // so both set one flag.
        if (ShowFontSizesDialog(Work.General->FontSizes))
            FavFontsChanged = true;
    } else if (c == u"&My Favorite Fonts...") {
        // The favourites are one bar-separated UTF-8 string, split for editing and joined again
        // only when the list dialog is accepted. They stay in the form until ApplyOk hands them to
        // the options holder.
        std::vector<std::u16string> fonts = SplitBarList(Utf8ToUtf16(FavFonts));
        const std::vector<std::u16string> all = EnsureFontManager().FontListNames();
        // The font box shows each font's preview beside its open list.
        const TInitList previews = [](TStrLstEditForm* form) {
            DialogHooks().AttachFontPreview(form->PredefCmbBx, 16, 1, nullptr);
        };
        if (EditStringListDialog(fonts, &all, u"Favorite Fonts", u"&Favorite Fonts:", 212100, true, nullptr, nullptr,
                                 previews)) {
            FavFonts = Utf16ToUtf8(JoinBarList(fonts));
            FavFontsChanged = true;
        }
    }
    RefreshControls();
}

// Runs a formatting command on the template behind new documents, so that the result becomes the
// default. The document is kept in FTemplates only if the command changed it; FinishTemplates then
// saves or reverts it when the dialog ends.
void TOptionsEditorForm::DefaultsForClick(int32_t command)
{
    TAppDialogHooks& h = AppDialogHooks();
    // Formatted documents use the default format (plain text taken as RTF);
    // plain text documents the plain-text template.
    static const char* const kFormats[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    // Matches kFormats index by index: "DOCX" is entry 2 and leads to tplDOCX, while ODT and WRI
    // share the RTF template. Formats that have no entry of their own stay at index 0, RTF.
    static const int kTemplateOfFormat[] = {tplRTF, tplDOC, tplDOCX, tplRTF, tplCOD, tplRTF, tplTXT};
    int format = 0;
    if (DefaultsForCmbBx->ItemIndex() == 1)
        format = 6;
    else
        for (int i = 0; i < 6; ++i)
            if (Work.Templates->DefDocFmt == kFormats[i])
                format = i;
    const std::u16string path = h.TemplatesFolder() + Work.Templates->Templates[kTemplateOfFormat[format]];
    bool openedHere = false;
    TDoc* doc = h.OpenTemplate(path, openedHere);
    if (!doc) {
        AskMessageBox(Format("Cannot open file \"%s\".", {Utf16ToUtf8(path)}), mkError, mbOK);
        return;
    }
    // The flag is cleared so that after the command it tells whether this command changed the
    // document. If not, the old value returns, and a template that already had unsaved changes
    // still counts as modified.
    const bool modifiedBefore = doc->Modified;
    doc->Modified = 0;
    const bool ran = h.RunCommandOn(command, doc);
    const bool changed = ran && doc->Modified;
    if (!changed)
        doc->Modified = modifiedBefore;
    if (!changed) {
        // Only a template opened for this call is released; one that was open before stays with
        // whoever uses it.
        if (openedHere)
            h.FreeTemplate(doc);
        return;
    }
    // The change is kept (saved on OK, undone on Cancel) by the slot of that document.
    FTemplates.push_back({doc, openedHere});
}

// Writes the values as they stand in the dialog, accepted or not, and leaves the live options
// alone. The number fields must be valid first, because invalid input never reached Work; the
// safeguard field counts only while its box is ticked, being empty otherwise.
void TOptionsEditorForm::SaveToFile()
{
    if (!HistEdt->IsValid() || !BellEdt->IsValid() || (SafeguardChkBx->Checked() && !SafeguardEdt->IsValid()))
        return;
    std::u16string path;
    if (!ChooseFileToSave("Save Settings to File...", "INI files (*.ini)|*.ini", {}, path))
        return;
    if (TOptionsHolder* holder = GetOptionsHolder(); holder && !holder->SaveTo(Work, path))
        AskFileAccessError(path, 1);
}

// Replaces the settings file and closes the dialog for a restart. Declining the question or a
// failed copy leaves the dialog open.
void TOptionsEditorForm::LoadFromFile()
{
    std::u16string path;
    if (!ChooseFileToOpen("Load Settings from File...", "INI files (*.ini)|*.ini", path))
        return;
    if (AskMessageBox(Format("Do you want to load the settings from \"%s\", and restart Scrivora?", {Utf16ToUtf8(path)}),
                      mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (!LoadSettingsFile(path))
        return;
    // The dialog ends as cancelled so that the edits in Work are not applied over the loaded
    // settings. The request flag makes ShowOptionsDialog restart all the same.
    RestartRequested = true;
    ModalResult = mrCancel;
}

// Copies the chosen file over the program's settings file; the values are read at the next start.
// The source is read completely before the target is touched, so a read error leaves the current
// settings as they were. True means that a restart can follow, also when both paths are the same
// file.
bool LoadSettingsFile(const std::u16string& path)
{
    const std::u16string target = TOptionsHolder::SettingsFileName();
    // Loading the settings file over itself changes nothing.
    if (SamePath(path, target))
        return true;
    TMemory m;
    if (!m.LoadFromFileOrEmpty(path)) {
        AskFileAccessError(path, 0);
        return false;
    }
    // A write error arrives as an exception and is turned into a message and a false result, so
    // the caller does not restart on settings that were not replaced.
    try {
        // A new file renamed over the old one when complete.
        m.SaveToFile(target);
    } catch (...) {
        AskFileAccessError(target, 1);
        return false;
    }
    return true;
}

// The base class handles the click first, then the number fields are checked. The safeguard field
// is passed as null while its box is unticked, since it is empty then and should not hold up OK.
void TOptionsEditorForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    OkWithValidValues({HistEdt, BellEdt, SafeguardChkBx->Checked() ? SafeguardEdt : nullptr});
}

// Makes the edited values live. What has changed must be worked out before the records are copied,
// because afterwards Work and the live options are equal. The calls that follow then read the new
// live values.
void TOptionsEditorForm::ApplyOk()
{
    TGlobalDynamicOptions& live = LiveOptions();
    TOptionsHolder* holder = GetOptionsHolder();
    // All four formats switched off would leave nothing to copy, so 15 is turned into 0, which
    // copies them all.
    if ((Work.Edit->ClipFmts & 15) == 15)
        Work.Edit->ClipFmts = 0;
    // Only changes that move text count: collapsible headings switched to or from "Disabled", and
    // the two justification options in bits 0 and 1. Going from ColH 0 to 1 changes just what is
    // saved, so the documents are not laid out again.
    const bool layoutChanged = ((Work.Edit->ColH == 2) != (live.Edit->ColH == 2)) ||
                               ((Work.General->FlagsDOn ^ live.General->FlagsDOn) & 3);
    const bool apostrophes = (Work.General->FlagsDOff ^ live.General->FlagsDOff) & dofApostrophesArePunctuation;
    const bool fullScreenChanged = Work.View->FSGUI != live.View->FSGUI;
    // Set before ApplyAll and ResetFontLists, so both run with the new favourites in place.
    if (holder)
        holder->FavFonts = FavFonts;
    TOptionsHolder::CopyOptionRecords(Work, live);
    // Word splitting follows the apostrophe bit before spell checking is
    // reconfigured, so every paragraph is checked again under the new rule.
    if (apostrophes)
        SetApostrophesSeparate(2);
    if (holder)
        holder->ApplyAll();
    if (FavFontsChanged)
        AppDialogHooks().ResetFontLists();
    // The command toggles the mode, so running it twice leaves full screen and enters it again,
    // which brings the new choice of hidden elements into effect.
    if (fullScreenChanged && AppDialogHooks().FullScreenOn()) {
        AppDialogHooks().RunCommand(kFullScreenCommand);
        AppDialogHooks().RunCommand(kFullScreenCommand);
    }
    AppDialogHooks().AcceptDroppedFiles(live.Edit->Flags & eoDragAndDrop);
    if (layoutChanged)
        AppDialogHooks().RelayoutAllDocForms();
}

// Takes back only what was applied while the dialog was open; the rest lives in Work and is
// dropped with the form. The pending folder and the zoom are reset too, so that ShowOptionsDialog
// finds no difference that would call for a restart.
void TOptionsEditorForm::RestoreOnCancel()
{
    // Laying out the open documents again is done only if the rendering really ended up different
    // from the one at opening.
    if (LiveOptions().General && LiveOptions().General->TxtRender != RenderAtOpen) {
        LiveOptions().General->TxtRender = RenderAtOpen;
        if (GetOptionsHolder())
            GetOptionsHolder()->ApplyToUnits();
        OptionsHooks().ApplyToLayout();
        AppDialogHooks().RelayoutAllDocForms();
    }
    PendingUserFolder.clear();
    GuiZoom = GuiZoomAtOpen;
    // Both the colours of the modes and the holder's choice of mode have to be back before
    // ApplyColorMode runs, or it would apply a mixture of old and new.
    if (ColorsChanged) {
        RestoreColorModes();
        if (TOptionsHolder* holder = GetOptionsHolder())
            std::copy(FColorModeAtOpen, FColorModeAtOpen + 2, holder->ColorMode);
        ApplyColorMode();
    }
}

// Settles the templates changed by DefaultsForClick. OK saves each of them. On Cancel a template
// opened by the dialog is simply freed unsaved, while one that was already open has the step
// undone and its redo part cleared, so the cancelled change cannot be brought back. Freeing comes
// last, since saving needs the document.
void TOptionsEditorForm::FinishTemplates(bool ok)
{
    for (const TTemplateSlot& t : FTemplates) {
        if (ok)
            t.Doc->Save();
        else if (!t.OpenedHere) {
            UndoStep(t.Doc, true);
            ClearRedoPart(t.Doc);
        }
        if (t.OpenedHere)
            AppDialogHooks().FreeTemplate(t.Doc);
    }
    FTemplates.clear();
}

// Shows the dialog and carries out its result. A negative category opens the one used last. The
// result tells only whether OK was pressed: it is false after loading a settings file, and still
// true if the user then declines the restart.
bool ShowOptionsDialog(int category)
{
    std::unique_ptr<TOptionsEditorForm> f(new TOptionsEditorForm(nullptr, category < 0 ? DialogRecall.OptionsCategory : category));
    const bool ok = ShowDialog(*f) == mrOk;
    if (ok)
        f->ApplyOk();
    else
        f->RestoreOnCancel();
    AppDialogHooks().EndSpellcheckerChanges(ok);
    f->FinishTemplates(ok);
    // Remembered after Cancel as well, so the dialog opens again on the page last seen.
    DialogRecall.OptionsCategory = f->Category;
    const bool folderChanged = !f->PendingUserFolder.empty();
    // The restart comes after the options are applied and the templates are settled, since it
    // closes the program. For loaded settings the folder and zoom passed here are not used.
    // Otherwise OK and a real difference are needed: a zoom changed from 100 to 125 and back to
    // 100 asks for nothing.
    if (f->RestartRequested)
        ConfirmOptionsRestart(std::u16string(), f->GuiZoomAtOpen, true);
    else if (ok && (folderChanged || f->GuiZoom != f->GuiZoomAtOpen))
        ConfirmOptionsRestart(f->PendingUserFolder, f->GuiZoom, false);
    return ok;
}
