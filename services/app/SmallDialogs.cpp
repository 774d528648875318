/*
 * Runs a set of small modal dialogs: about box, document properties, font scaling, formats and
 * templates, default language, status bar panels, factory settings and writing target. A
 * constructor fills the controls from the current values, ShowDialog runs the form, and the
 * wrapper functions for properties, scaling and templates copy results back only after mrOk. The
 * language and writing target forms instead change the document from their own ButtonRowClick. The
 * status bar form applies each tick at once and its wrapper undoes the ticks on cancel. Options
 * come from LiveOptions, whose parts may be null.
 */
#include "services/app/SmallDialogs.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Statistics.h"
#include "dialogs/DialogHooks.h"
#include "editing/InsertOps.h"
#include "foundation/Colors.h"
#include "foundation/CommandLine.h"
#include "foundation/Constants.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Program.h"
#include "foundation/Units.h"
#include "platform/LocaleInfo.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Launch.h"
#include "platform/Resources.h"
#include "platform/Svg.h"
#include "platform/Unicode.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/ChooseLang.h"
#include "services/app/OptionsDialog.h"

namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

} // namespace

// ---------------------------------------------------------------------------
// About

std::u16string TAboutForm::InfoText()
{
    std::u16string text = Format(u"%s (version %s)", {std::u16string(u"Scrivora Word Processor"), std::u16string(u"4.4.1.2")});
    text += u"\r\rMade by the Scrivora developers."
            u"\r\rDocument encryption: the PC1 cipher by Alexander Pukall."
            u"\rJPEG pictures: the Independent JPEG Group's library."
            u"\rCompression: the zlib library by Jean-loup Gailly and Mark Adler.\r\r";
    // The credits end in a blank line, so this note stands apart as the last paragraph.
    if (IsPortable())
        text += u"Portable copy";
    return text;
}

TAboutForm::TAboutForm(TComponent* AOwner) : TFormatDlgForm(AOwner, u"About Scrivora Word Processor", 0)
{
    FButtons->ButtonSet = 1;
    SetColor(clWindow);
    auto* picture = new TPaintBox(this);
    picture->SetParent(this);
    // The graphic is parsed again on every paint and stretched to the box's current size. When no
    // drawing can be created from the data, the box stays empty.
    picture->OnPaint = [picture](TObject*) {
        const auto svg = zrv::platform::FindResourceData("ICON", "1");
        if (auto doc = zrv::platform::TSvgDocument::Create(svg.data(), svg.size()))
            doc->Draw(picture->Canvas()->Handle(), RECT{0, 0, picture->Width(), picture->Height()});
    };
    InfoLbl = NewLabel(this, InfoText());
    // With accelerator handling off, an ampersand in the text would show as itself. The bounds are
    // adjusted after this and before the grid takes the label, so the layout works with the final
    // size.
    InfoLbl->ShowAccelChar = false;
    InfoLbl->AdjustBounds();
    TLayoutGrid grid(ScaleByUIFont(12));
    grid.Add(picture, 0, 0, 1, 1, ScaleByUIFont(64), ScaleByUIFont(64), false);
    grid.Add(InfoLbl, 0, 1);
    PlaceContent(grid);
}

void ShowAboutDialog()
{
    TAboutForm f(nullptr);
    ShowDialog(f);
}

// ---------------------------------------------------------------------------
// Document Properties

TDocPropertiesForm::TDocPropertiesForm(TComponent* AOwner, const TDocPropTexts& props)
    : TFormatDlgForm(AOwner, u"Document Properties", 0)
{
    // The order is that of props.Texts: labels 0 to 6 name texts 0 to 6, and text 7 goes to the
    // comments memo below. Store relies on the same order, so a reordering here has to be made
    // there too.
    const char16_t* labels[7] = {u"&Title:", u"&Subject:", u"&Author:", u"&Manager:",
                                 u"C&ompany:", u"Ca&tegory:", u"&Keywords:"};
    TLayoutGrid grid(ScaleByUIFont(6));
    for (int i = 0; i < 7; ++i) {
        Edits[i] = new TEdit(this);
        Edits[i]->SetParent(this);
        Edits[i]->SetMaxLength(2048);
        Edits[i]->SetText(props.Texts[i]);
        AddLabelled(grid, labels[i], Edits[i], i, 0, 1, 1, ScaleByUIFont(300));
    }
    CommentsMemo = new TMemo(this);
    CommentsMemo->ScrollBars = ssVertical;
    CommentsMemo->SetParent(this);
    CommentsMemo->SetMaxLength(2048);
    CommentsMemo->SetText(props.Texts[7]);
    AddLabelled(grid, u"Co&mments:", CommentsMemo, 7, 0, 1, 1, ScaleByUIFont(300), ScaleByUIFont(80));
    PlaceContent(grid);
    SetActiveControl(Edits[0]);
}

// Overwrites all eight texts, changed or not, so it belongs after an accepted dialog only.
void TDocPropertiesForm::Store(TDocPropTexts& props) const
{
    for (int i = 0; i < 7; ++i)
        props.Texts[i] = Edits[i]->Text();
    props.Texts[7] = CommentsMemo->Text();
}

// On cancel props keeps its old texts. True means that OK was pressed, not that some text differs.
bool ShowDocPropTextsDialog(TDocPropTexts& props)
{
    TDocPropertiesForm f(nullptr, props);
    if (ShowDialog(f) != mrOk)
        return false;
    f.Store(props);
    return true;
}

// ---------------------------------------------------------------------------
// Proportional Font Scaling

TScaleFontForm::TScaleFontForm(TComponent* AOwner, int32_t percent)
    : TFormatDlgForm(AOwner, u"Proportional Font Scaling", 17000), Percent(std::clamp(percent, 1, 1000))
{
    ScaleEdt = NewNumber(this, 0, 1, 1000, 0, u"%", 10);
    // Percent was clamped to the limits of the field, so a stored 0 starts as 1 and a stored 5000
    // as 1000.
    ScaleEdt->SetValue(Percent);
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelled(grid, u"&Scale by", ScaleEdt, 0, 0, 1, 1, ScaleByUIFont(80));
    PlaceContent(grid);
    SetActiveControl(ScaleEdt);
}

// The inherited handler goes first because it settles ModalResult. Percent takes the typed number
// only when OkWithValidValues lets the click through; otherwise it keeps the value it had.
void TScaleFontForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (!OkWithValidValues({ScaleEdt}))
        return;
    Percent = ScaleEdt->ParseText(ScaleEdt->Text());
}

// The value passed in is not read: the dialog starts from the saved option, or from 200 when there
// are no options. After OK the choice is saved and handed back even if it is 100, but the result
// is then false, since scaling by 100% changes nothing. Entering 150 saves 150 and returns true.
bool ShowFontScalingDialog(int32_t& percent)
{
    TGeneralOptions* g = LiveOptions().General;
    TScaleFontForm f(nullptr, g ? g->FntScale : 200);
    if (ShowDialog(f) != mrOk)
        return false;
    if (g)
        g->FntScale = f.Percent;
    percent = f.Percent;
    return percent != 100;
}

// ---------------------------------------------------------------------------
// Document Formats & Templates

const TWritableFormat WritableFormats[5] = {{0, "RTF"}, {1, "DOC"}, {2, "DOCX"}, {4, "COD"}, {6, "TXT"}};

// Code is an index into DocumentFormatNames, not the position in WritableFormats: position 3 holds
// code 4. A code at or past the end of the names reads as "Plain Text".
std::u16string WritableFormatName(const TWritableFormat& f)
{
    return f.Code < int32_t(DocumentFormatNames.Count()) ? Utf8ToUtf16(DocumentFormatNames[size_t(f.Code)])
                                                         : std::u16string(u"Plain Text");
}

// The form edits its own copy of the templates, so a cancelled dialog leaves the caller's set
// alone.
TDocFmtAssocForm::TDocFmtAssocForm(TComponent* AOwner, const TDefDocTemplates& templates)
    : TFormatDlgForm(AOwner, u"Document Formats & Templates", 2500), Templates(templates)
{
    // Both lists get these names in the order of WritableFormats. An item index therefore also
    // selects the entry in WritableFormats and in Templates.Templates, and sorting either list
    // would break that.
    std::vector<std::u16string> names;
    for (const TWritableFormat& f : WritableFormats)
        names.push_back(WritableFormatName(f));
    FmtLstBx = new TListBox(this);
    FmtLstBx->SetParent(this);
    FmtLstBx->SetItems(names);
    TemplateEdt = new TEdit(this);
    TemplateEdt->SetParent(this);
    TemplateEdt->SetReadOnly(true);
    ChangeBtn = NewButton(this, u"&Change Template...");
    ChangeBtn->SetWidth(ScaleByUIFont(120));
    DefaultCmbBx = NewList(this, 0, names);
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(NewLabel(this, u"Document &formats:", FmtLstBx), 0, 0, 1, 2);
    grid.Add(FmtLstBx, 1, 0, 1, 2, ScaleByUIFont(300), ScaleByUIFont(100));
    grid.Add(NewLabel(this, u"Template:", TemplateEdt), 2, 0, 1, 2);
    grid.Add(TemplateEdt, 3, 0, 1, 1, ScaleByUIFont(200));
    grid.Add(ChangeBtn, 3, 1);
    grid.Add(NewLabel(this, u"&Default format for new documents:", DefaultCmbBx), 4, 0, 1, 2);
    grid.Add(DefaultCmbBx, 5, 0, 1, 2, ScaleByUIFont(200), 0, false);
    PlaceContent(grid);
    // A saved setting that matches no entry falls back to 0, RTF; "DOCX" gives 2.
    int def = 0;
    for (int i = 0; i < 5; ++i)
        if (Templates.DefDocFmt == WritableFormats[i].Setting)
            def = i;
    DefaultCmbBx->SetItemIndex(def);
    FmtLstBx->SetItemIndex(0);
    TemplateEdt->SetText(Templates.Templates[0]);
    // Handlers are attached after the first selection, so opening the dialog does not run
    // FormatClick and its message about a file that cannot be opened.
    FmtLstBx->OnChange = [this](TObject*) { FormatClick(); };
    ChangeBtn->OnClick = [this](TObject*) { ChangeTemplate(); };
    DefaultCmbBx->OnChange = [this](TObject*) { DefaultChange(); };
}

// Shows the template of the selected format and reports a file that does not exist. The report is
// only a notice: the name stays in Templates and can still be accepted with OK.
void TDocFmtAssocForm::FormatClick()
{
    const int i = FmtLstBx->ItemIndex();
    if (i < 0)
        return;
    TemplateEdt->SetText(Templates.Templates[i]);
    // The two parts are joined with no separator added, so the folder text has to bring its own.
    const std::u16string path = AppDialogHooks().TemplatesFolder() + Templates.Templates[i];
    if (!FileExists(path))
        AskMessageBox(Format("Cannot open file \"%s\".", {Utf16ToUtf8(path)}), mkError, mbOK);
}

// With no format selected the first one is taken. The chooser receives the current name and
// overwrites it; if it returns false, nothing is stored. FormatClick then refreshes the edit box
// and checks the new file.
void TDocFmtAssocForm::ChangeTemplate()
{
    const int i = std::max(0, FmtLstBx->ItemIndex());
    std::u16string name = Templates.Templates[i];
    if (!AppDialogHooks().ChooseDocTemplate(name))
        return;
    Templates.Templates[i] = name;
    FmtLstBx->SetItemIndex(i);
    FormatClick();
}

// Stores the setting text, not the list position, so item 3 is kept as "COD".
void TDocFmtAssocForm::DefaultChange()
{
    const int i = DefaultCmbBx->ItemIndex();
    if (i >= 0)
        Templates.DefDocFmt = WritableFormats[i].Setting;
}

bool ShowFormatsAndTemplatesDialog(TDefDocTemplates& templates)
{
    TDocFmtAssocForm f(nullptr, templates);
    if (ShowDialog(f) != mrOk)
        return false;
    templates = f.Templates;
    return true;
}

// ---------------------------------------------------------------------------
// Default Language

TDefLangForm::TDefLangForm(TComponent* AOwner, TDoc* doc) : TFormatDlgForm(AOwner, u"Default Language", 0), Doc(doc)
{
    // 0 stands for no default language, and a missing document counts the same.
    const int32_t current = doc ? DocPropsOf(*doc).DefaultLanguage : 0;
    OnChkBx = NewCheck(this, u"Associate all new text with the following &language:", 0, false);
    LangCmbBx = NewLanguageList(this, true, current, Ids);
    // Kept for the drawing handler, which compares item positions with it. With three history
    // entries, item 2 is the one that gets the last argument as true.
    HistoryLength = GetLangManager().History.size();
    LangCmbBx->ItemHeight = ScaleByUIFont(18);
    LangCmbBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) {
        // An owner-drawn combo box can ask for item -1 when nothing is selected, which happens
        // here if the language is not in Ids. The background is painted and Ids is not touched.
        if (i < 0 || size_t(i) >= Ids.size()) {
            FillRectColor(dc, r, ColorToRGB(clWindow));
            return;
        }
        DrawLanguageItem(Ids[size_t(i)], dc, r, state & ODS_SELECTED,
                         size_t(i) + 1 == HistoryLength && !(state & ODS_COMBOBOXEDIT));
    };
    TButton* defBtn = NewButton(this, u"&Default...");
    defBtn->OnClick = [this](TObject*) { DefaultClick(); };
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(OnChkBx, 0, 0);
    grid.Add(LangCmbBx, 1, 0, 1, 1, ScaleByUIFont(280));
    PlaceContent(grid, {defBtn});
    // The document's language, else the user's default one.
    const int32_t shown = current ? current : int32_t(GetUserDefaultLangID());
    // A language that is not in the list leaves the box without a selection, and Chosen then
    // returns 0 even when the check box is ticked.
    auto at = std::find(Ids.begin(), Ids.end(), shown);
    LangCmbBx->SetItemIndex(at == Ids.end() ? -1 : int(at - Ids.begin()));
    // Only a language set in the document ticks the box. The user's default language, shown in its
    // absence, is a mere suggestion until the user ticks it.
    OnChkBx->SetChecked(current != 0);
    OnChkBx->OnClick = [this](TObject*) { ControlChange(); };
    ControlChange();
}

// Ids runs parallel to the combo box items, so the item index picks the identifier. An unticked
// box or an empty selection gives 0, no language.
int32_t TDefLangForm::Chosen() const
{
    const int i = LangCmbBx->ItemIndex();
    return OnChkBx->Checked() && i >= 0 ? Ids[size_t(i)] : 0;
}

void TDefLangForm::ControlChange() { LangCmbBx->SetEnabled(OnChkBx->Checked()); }

// The callback gets the address of a local variable, so it has to run before ChangeDefaultTemplate
// returns. The open document is not changed here.
void TDefLangForm::DefaultClick()
{
    const int32_t language = Chosen();
    DialogHooks().ChangeDefaultTemplate(
        u"Do you want the current default language to become that of your default document template?",
        [](const void* arg, TDoc& doc) { ChangeDefaultLanguage(doc, *static_cast<const int32_t*>(arg)); }, &language);
}

// ModalResult is valid only after the inherited handler. A choice of 0 is written to the document
// too, but it does not enter the language history.
void TDefLangForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk || !Doc)
        return;
    const int32_t language = Chosen();
    ChangeDefaultLanguage(*Doc, language);
    if (language)
        GetLangManager().AddToHistory(language);
}

void ShowDefaultLanguageDialog()
{
    TDefLangForm f(nullptr, AppDialogHooks().TargetDocument());
    ShowDialog(f);
}

// ---------------------------------------------------------------------------
// Status Bar

namespace {
// Bit 20, the same number as the list item that the form keeps ticked.
constexpr uint32_t kNotificationsPanel = 1u << 20;
}

TCustomizeStatusBarForm::TCustomizeStatusBarForm(TComponent* AOwner)
    : TFormatDlgForm(AOwner, u"Status Bar", 223150)
{
    // Kept so that ShowStatusBarDialog can undo changes that were applied while the dialog was
    // open.
    PanelsAtOpen = LiveOptions().View ? LiveOptions().View->SBarPanels3 : 0;
    ChkLstBx = new TCheckListBox(this);
    ChkLstBx->SetParent(this);
    std::vector<std::u16string> names;
    for (size_t i = 0; i < StatusBarPanelNames.Count(); ++i)
        names.push_back(Utf8ToUtf16(StatusBarPanelNames[i]));
    ChkLstBx->SetItems(names);
    // Bit i belongs to list item i: a value of 5 ticks items 0 and 2.
    for (int i = 0; i < 21; ++i)
        ChkLstBx->SetChecked(i, (PanelsAtOpen >> i) & 1);
    // Item 20 is shown ticked whatever the saved bits say, and it is disabled so the user cannot
    // clear it.
    ChkLstBx->SetChecked(20, 1);
    ChkLstBx->SetItemDisabled(20, true);
    ChkLstBx->OnClickCheck = [this](TObject*) { ChkLstBxClickCheck(); };
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Panels:", ChkLstBx, 0, 0, 1, 1, ScaleByUIFont(260), ScaleByUIFont(320));
    PlaceContent(grid);
}

// Builds the set anew from all the boxes and applies it at once, so the status bar follows each
// click.
void TCustomizeStatusBarForm::ChkLstBxClickCheck()
{
    TViewOptions* v = LiveOptions().View;
    if (!v)
        return;
    // Starting from bit 20 keeps the fixed panel on, and the loop need only read items 0 to 19.
    // Items 0 and 3 ticked give 0x100009.
    uint32_t set = kNotificationsPanel;
    for (int i = 0; i < 20; ++i)
        if (ChkLstBx->GetChecked(i))
            set |= 1u << i;
    // Bits above the panels belong to others.
    v->SBarPanels3 = (v->SBarPanels3 & ~0x1FFFFFu) | set;
    AppDialogHooks().StatusBarPanelsChanged();
}

// OK has nothing left to store, since each click has already been applied. Otherwise the value
// from the opening is put back, and the bar is told only if it differs.
bool ShowStatusBarDialog()
{
    TCustomizeStatusBarForm f(nullptr);
    if (ShowDialog(f) == mrOk)
        return true;
    if (TViewOptions* v = LiveOptions().View; v && v->SBarPanels3 != f.PanelsAtOpen) {
        v->SBarPanels3 = f.PanelsAtOpen;
        AppDialogHooks().StatusBarPanelsChanged();
    }
    return false;
}

// ---------------------------------------------------------------------------
// Factory Settings

std::vector<std::u16string> FactoryTestCopyArguments()
{
    return {u"-" + Utf8ToUtf16(SwitchNames[swDLS]), u"-" + Utf8ToUtf16(SwitchNames[swDSS])};
}

TFactSettingsForm::TFactSettingsForm(TComponent* AOwner) : TFormatDlgForm(AOwner, u"Factory Settings", 233000)
{
    FButtons->ButtonSet = 4;
    TLabel* first = NewLabel(this, u"If Scrivora is malfunctioning on your system,\rit might be linked to your current "
                                   u"Scrivora settings.\r\rTo check up on this, you can launch a test copy of Scrivora "
                                   u"with its default factory settings.");
    first->ShowAccelChar = false;
    TLabel* second =
        NewLabel(this, u"If Scrivora works correctly under its default factory settings, you might want to restore them.");
    second->ShowAccelChar = false;
    LaunchBtn = NewButton(this, u"Launch a test copy of Scrivora\rwith factory settings");
    SwitchBtn = NewButton(this, u"Switch to factory settings");
    // The caption has two lines, so the button needs more than the usual height; the grid gets the
    // same figure.
    LaunchBtn->SetHeight(ScaleByUIFont(40));
    LaunchBtn->OnClick = [this](TObject*) { LaunchClick(); };
    SwitchBtn->OnClick = [this](TObject*) { SwitchClick(); };
    TLayoutGrid grid(ScaleByUIFont(8));
    grid.Add(first, 0, 0);
    grid.Add(LaunchBtn, 1, 0, 1, 1, ScaleByUIFont(260), ScaleByUIFont(40), false);
    grid.Add(second, 2, 0);
    grid.Add(SwitchBtn, 3, 0, 1, 1, ScaleByUIFont(260), 0, false);
    PlaceContent(grid);
    if (FButtons->CancelButton)
        FButtons->CancelButton->SetCaption(u"Close");
}

// A factory copy that can be activated is brought up instead of starting another. Otherwise the
// same program is launched with its path as the first argument, followed by the switches. The
// dialog stays open in both cases.
void TFactSettingsForm::LaunchClick()
{
    if (AppDialogHooks().ActivateFactoryCopy())
        return;
    std::vector<std::string> argv{Utf16ToUtf8(ProgramState().ProgramPath)};
    for (const std::u16string& a : FactoryTestCopyArguments())
        argv.push_back(Utf16ToUtf8(a));
    zrv::platform::LaunchDetached(argv);
}

// Other running instances block the switch before the question is asked. No setting is reset here:
// a Yes only ends the dialog with mrYes, and acting on it is left to the caller of
// RunFactorySettingsDialog.
void TFactSettingsForm::SwitchClick()
{
    if (AppDialogHooks().OtherInstancesRunning()) {
        AskMessageBox("Please close other running instances of Scrivora.", mkWarning, mbOK);
        return;
    }
    if (AskMessageBox("Are you sure that you want to switch to factory settings of Scrivora?", mkConfirmation,
                      mbYes | mbNo) == mrYes)
        ModalResult = mrYes;
}

int RunFactorySettingsDialog()
{
    TFactSettingsForm f(nullptr);
    const int r = ShowDialog(f);
    // Every way of leaving other than the confirmed switch is reported as mrOk, so callers need to
    // test for mrYes alone.
    return r == mrYes ? mrYes : mrOk;
}

// ---------------------------------------------------------------------------
// Writing Target

int32_t WritingTargetCount(TDoc& doc, int32_t kind)
{
    TDocStatistics s;
    ComputeStatistics(doc, false, s);
    // The numbers follow the items of KindCmbBx: 0 without spaces, 1 with spaces, anything else
    // words.
    return kind == 0 ? s.CharsNoSpaces : kind == 1 ? s.CharsWithSpaces : s.Words;
}

TTargetForm::TTargetForm(TComponent* AOwner, TDoc* doc) : TFormatDlgForm(AOwner, u"Writing Target", 20030), Doc(doc)
{
    OnChkBx = NewCheck(this, u"&Set the target amount of text that you want\rto add to the document:", 0, false);
    AmountEdt = NewNumber(this, 0, 10, 1000000, 0, u"", 10);
    KindCmbBx = NewList(this, 0, {u"characters (without spaces)", u"characters (with spaces)", u"words"});
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(OnChkBx, 0, 0, 1, 2);
    grid.Add(AmountEdt, 1, 0, 1, 1, ScaleByUIFont(100));
    grid.Add(KindCmbBx, 1, 1, 1, 1, ScaleByUIFont(180));
    PlaceContent(grid);
    const TGeneralOptions* g = LiveOptions().General;
    // Three numbers: the kind, the amount, where 0 means no target, and the count the document
    // held when the target was set.
    const int32_t* target = doc ? DocPropsOf(*doc).WritingTarget : nullptr;
    const bool has = target && target[1] > 0;
    // The document's own target comes first, then the last one saved in the options, then 500
    // words. Clamping keeps a stored value within the field's limits, so 5 would show as 10.
    AmountEdt->SetValue(std::clamp(has ? target[1] : g ? g->WritingTarget : 500, 10, 1000000));
    KindCmbBx->SetItemIndex(std::clamp(has ? target[0] : g ? g->WritingTargetType : 2, 0, 2));
    OnChkBx->SetChecked(has);
    OnChkBx->OnClick = [this](TObject*) { ControlChange(); };
    ControlChange();
}

void TTargetForm::ControlChange()
{
    AmountEdt->SetEnabled(OnChkBx->Checked());
    KindCmbBx->SetEnabled(OnChkBx->Checked());
}

void TTargetForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk || !Doc)
        return;
    int32_t* target = DocPropsOf(*Doc).WritingTarget;
    if (!OnChkBx->Checked()) {
        // Clearing the amount is enough to drop the target. The old kind and starting count may
        // stay, because an amount of 0 makes the next target count afresh.
        target[1] = 0;
        return;
    }
    if (!AmountEdt->Validate()) {
        // Takes back the OK so that the dialog stays open, with the document's target untouched.
        ModalResult = mrNone;
        return;
    }
    const int32_t amount = AmountEdt->ParseText(AmountEdt->Text());
    const int32_t kind = std::max(0, KindCmbBx->ItemIndex());
    // A new target, or a new kind, counts from what the document holds now.
    if (target[1] == 0 || target[0] != kind)
        target[2] = WritingTargetCount(*Doc, kind);
    // The kind may be overwritten only now, as the comparison above needs the old one. Set at 1200
    // words, a target of 500 is reached at 1700; raising it to 800 keeps the start of 1200 and
    // moves the end to 2000.
    target[0] = kind;
    target[1] = amount;
    // These become the starting values for a document that has no target.
    if (TGeneralOptions* g = LiveOptions().General) {
        g->WritingTarget = amount;
        g->WritingTargetType = kind;
    }
}

void ShowWritingTargetDialog()
{
    TDoc* doc = AppDialogHooks().TargetDocument();
    if (!doc)
        return;
    // A target that has been reached is cleared first.
    int32_t* target = DocPropsOf(*doc).WritingTarget;
    // Progress is the present count less the starting count: 1700 - 1200 meets a target of 500,
    // and the dialog then opens unticked. This clearing stands even if the user cancels.
    if (target[1] > 0 && WritingTargetCount(*doc, target[0]) - target[2] >= target[1]) {
        target[1] = 0;
        AppDialogHooks().RefreshMainBars();
    }
    TTargetForm f(nullptr, doc);
    ShowDialog(f);
    AppDialogHooks().RefreshMainBars();
}
