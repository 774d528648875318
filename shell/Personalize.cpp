#include "shell/Personalize.h"

#include <algorithm>

#include "commands/CaretOptions.h"
#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/FileBandHooks.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarManager.h"
#include "commands/Toolbars.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "editing/Editing.h"
#include "formats/native/FontRefs.h"
#include "foundation/DialogWatch.h"
#include "foundation/Help.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Program.h"
#include "foundation/GUIColor.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/vcl/Forms.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocBar.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocDispTemplates.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/Ruler.h"
#include "services/app/SoundScheme.h"
#include "services/app/Sounds.h"
#include "shell/ShellHooks.h"


namespace {

const char16_t* const kTitles[PersonalizeStepCount] = {
    u"Toolbars style", u"Toolbar buttons", u"Document Bar", u"Toolbars autohide", u"The Vederad Uvuva",
    u"Colors",         u"Rulers",          u"Document text", u"Backup Files"};
const int kHelpTopics[PersonalizeStepCount] = {223000, 0, 223100, 0, 222100, 0, 223200, 0, 31000};
const char16_t* const kSample = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit.";
constexpr COLORREF kNavy = 0x800000;
constexpr int kTypingSoundEvent = 12000;
// Document-bar positions by button: Top, Left, Right, Bottom, Embedded.
const uint8_t kDocBarPos[5] = {dbpTop, dbpLeft, dbpRight, dbpBottom, dbpEmbedded};

// The typewriter scheme of the user folder the typing sound falls back on.
std::u16string TypingSchemeFile()
{
    const std::u16string folder = AddTrailingBackslash(GetProgramFolder(pfUserFolder));
    for (const char16_t* name : {u"Standard.ssn", u"Basic.ssn"})
        if (FileExists(folder + name))
            return folder + name;
    return u"";
}

void SetTypingSounds(bool on)
{
    std::vector<int32_t>& off = SoundSettings().DisabledEvents;
    std::erase(off, kTypingSoundEvent);
    if (!on) {
        off.push_back(kTypingSoundEvent);
        return;
    }
    TSoundManager* m = GetSoundManager();
    if (m && !m->HasSoundForEvent(kTypingSoundEvent, false)) {
        SoundSettings().SchemeFile = TypingSchemeFile();
        m->LoadScheme();
    }
}

TViewOptions& View() { return *LiveOptions().View; }
TOptionsHolder* Holder() { return GetOptionsHolder(); }

int S(int n) { return ScaleByUIFont(n); }

TLabel* Note(TWinControl* parent, const std::u16string& text, int top, int height = 0, bool bold = false)
{
    auto* l = new TLabel(parent);
    l->SetParent(parent);
    std::u16string shown = text;
    std::replace(shown.begin(), shown.end(), u'\r', u'\n');
    l->SetCaption(shown);
    l->ShowAccelChar = true;
    l->WordWrap = true;
    l->AutoSize = false;
    l->SetBounds(S(12), top, S(436), height ? height : S(34));
    if (bold)
        l->Font()->SetStyle(fsBold);
    return l;
}

// A plain area of a step's panel that shows or hides a group of choices together.
TPanel* Group(TWinControl* parent, int top, int height)
{
    auto* g = new TPanel(parent);
    g->SetParent(parent);
    g->BevelOuter = bvNone;
    g->ShowCaption = false;
    g->SetBounds(0, top, S(460), height);
    return g;
}

template <class C> C* Put(TWinControl* parent, const std::u16string& caption, int left, int top, int width,
                          const TNotifyEvent& change, bool bold = false)
{
    auto* c = new C(parent);
    c->SetParent(parent);
    c->SetCaption(caption);
    c->SetBounds(left, top, width, S(22));
    c->OnClick = change;
    if (bold)
        c->Font()->SetStyle(fsBold);
    return c;
}

std::u16string DefaultTemplatePath()
{
    return GetDefaultTemplateName(FormatFromName(LiveOptions().Templates->DefDocFmt));
}

void FrameRectColor(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

// Draws the text in the navy bold title font, its top left where place puts
// it for its extent; the extent.
template <class F> SIZE DrawTitle(HDC dc, const std::u16string& text, F place)
{
    TFont title;
    title.SetName(FontRegistry.InterfaceFace);
    title.SetSize(16);
    title.SetStyle(fsBold);
    HGDIOBJ old = SelectObject(dc, title.Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kNavy);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    const POINT at = place(size);
    TextOutW(dc, at.x, at.y, text.c_str(), int(text.size()));
    SelectObject(dc, old);
    return size;
}

bool RulerShown(int index)
{
    TOptionsHolder* h = Holder();
    return h && h->NormalViewSet[index];
}

// Runs commands on all of a document's text; false without a document.
template <class F> bool OnWholeDocument(TDoc* doc, F run)
{
    if (!doc)
        return false;
    PushCommandTargetDoc(doc);
    ExecuteCommand(cmSelectAll);
    run();
    PopCommandTargetDoc();
    return true;
}

void InvalidateActiveRulers()
{
    if (TDocForm* f = GetActiveDocForm())
        for (TRuler* r : {f->Ruler, f->VerRuler})
            if (r)
                r->Invalidate();
}

} // namespace

TPersonalizeForm::TPersonalizeForm(bool firstRun) : TFormEx(nullptr), FirstRun(firstRun)
{
    SetCaption(u"Quick Personalization");
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    // 2. What Cancel restores.
    TOptionsHolder::CopyOptionRecords(LiveOptions(), FSaved);
    for (int i = 0; i < ColorModeCount; ++i)
        FModes[i] = ColorModes().Live[i];
    if (TOptionsHolder* h = Holder()) {
        std::copy(std::begin(h->ColorMode), std::end(h->ColorMode), FColorMode);
        std::copy(std::begin(h->NormalViewSet), std::end(h->NormalViewSet), FViewSet);
    }
    if (TToolbarManager* m = GetToolbarManager()) {
        FToolBands = m->ToolBandSettings;
        FClassic = m->ClassicSettings;
    }
    // 3. Print Layout for the wizard's documents; the toolbars shown.
    FNewDocViewMode = LiveOptions().NewDoc->ViewMode;
    LiveOptions().NewDoc->ViewMode = vkPrintLayout;
    if (View().Toolbars[0] == 0)
        ExecuteCommand(cmShowToolbars);
    FActiveAtStart = GetActiveDoc();
    if (FActiveAtStart && FActiveAtStart->ViewKind != vkPrintLayout) {
        FActiveViewKind = FActiveAtStart->ViewKind;
        ExecuteCommand(cmPrintLayoutView);
    }
    // 4.-5.
    std::vector<std::u16string> names;
    FPresets = BuildColorSchemeList(names);
    if (TDoc* t = OpenTemplateDoc(DefaultTemplatePath())) {
        TCharFormat f;
        GetCharFormatAt(*t, 0, 0, f);
        std::u16string name;
        bool symbol = false;
        if (GetRegFontInfo(f[cpFont], name, symbol))
            TemplateFace = name;
        if (f[cpSize] > 0)
            TemplateSize = f[cpSize];
        FreeDocUnlessOpen(t);
    }
    if (TemplateFace.empty())
        TemplateFace = u"Arial";
    ChosenFace = TemplateFace;
    ChosenSize = TemplateSize;
    Build();
    FPicture = std::make_unique<TBitmap>();
    const auto jpeg = zrv::platform::FindResourceData("JPEG", "PERSONALIZE");
    if (!jpeg.empty())
        zrv::platform::DecodeJpeg(jpeg.data(), jpeg.size(), *FPicture);
    FTimer = new TTimer(this);
    FTimer->SetInterval(50);
    FTimer->SetOnTimer([this](TObject*) { Tick(); });
    OnCloseQuery = [this](TObject*, bool& canClose) {
        if (Finished || (Application && Application->Terminated()))
            return;
        canClose = ConfirmCancel();
        if (canClose)
            ModalResult = mrCancel;
    };
    ShowStep();
}

TPersonalizeForm::~TPersonalizeForm() { TOptionsHolder::FreeOptionRecords(FSaved); }

uint32_t TPersonalizeForm::Now() const { return Clock ? Clock() : uint32_t(GetTickCount()); }

void TPersonalizeForm::Build()
{
    SetClientSize(S(635), S(340));
    auto change = [this](TObject* s) { ControlChange(s); };
    PaintBoxL = new TPaintBox(this);
    PaintBoxL->SetParent(this);
    PaintBoxL->SetBounds(0, 0, S(175), S(340));
    PaintBoxL->OnPaint = [this](TObject*) { PaintLeft(); };
    PaintBoxT = new TPaintBox(this);
    PaintBoxT->SetParent(this);
    PaintBoxT->SetBounds(S(175), 0, S(460), S(45));
    PaintBoxT->OnPaint = [this](TObject*) { PaintTop(); };
    for (int i = 0; i < PersonalizeStepCount; ++i) {
        auto* p = new TPanel(this);
        p->SetParent(this);
        p->BevelOuter = bvNone;
        p->ShowCaption = false;
        p->SetBounds(S(175), S(45), S(460), S(242));
        p->SetVisible(false);
        Panels[i] = p;
    }
    const int x = S(12), wide = S(420);
    // 0.
    TPanel* p = Panels[0];
    Note(p, u"Most commands and features of Scrivora Word Processor can be accessed through its toolbars.\r\rYou can "
            u"choose from two toolbar styles:",
         S(10), S(60));
    BandsBtn = Put<TRadioButton>(p, u"Tool ban&ds", x, S(80), wide, change, true);
    Note(p, u"Many small bars side by side, each with its own pop-up for the commands that do not fit.", S(104));
    ClassicBtn = Put<TRadioButton>(p, u"&Classic toolbars", x, S(146), wide, change, true);
    Note(p, u"One wide toolbar with the most used commands.", S(170));
    // 1.
    p = Panels[1];
    Note(p, u"Choose the size of toolbar buttons:", S(10), S(20));
    const char16_t* sizes[3] = {u"&Small", u"Nor&mal", u"&Large"};
    for (int i = 0; i < 3; ++i) {
        SizeBtns[i] = Put<TRadioButton>(p, sizes[i], x + S(16), S(34 + 24 * i), S(200), change);
        SizeBtns[i]->Tag = i;
    }
    TPanel* spacing = Group(p, S(120), S(100));
    Note(spacing, u"Choose the spacing between toolbar buttons:", S(4), S(20));
    CompactBtn = Put<TRadioButton>(spacing, u"&Compact", x + S(16), S(28), S(200), change);
    CompactBtn->Tag = 1;
    UncondensedBtn = Put<TRadioButton>(spacing, u"&Uncondensed", x + S(16), S(52), S(200), change);
    UncondensedBtn->Tag = 0;
    // 2.
    p = Panels[2];
    Note(p, u"The Document Bar shows a button for every open document, so that you can switch between them with one "
            u"click.",
         S(10), S(34));
    DocBarChk = Put<TCheckBox>(p, u"&Show Document Bar", x, S(50), wide, change, true);
    DocBarPosPanel = Group(p, S(76), S(160));
    const char16_t* positions[5] = {u"&Top", u"&Left", u"&Right", u"B&ottom", u"&Embedded in toolbars"};
    for (int i = 0; i < 5; ++i) {
        DocBarPosBtns[i] = Put<TRadioButton>(DocBarPosPanel, positions[i], x + S(16), S(4 + 22 * i), S(300), change);
        DocBarPosBtns[i]->Tag = kDocBarPos[i];
    }
    DocBarSingleChk = Put<TCheckBox>(DocBarPosPanel, u"&Hide Document Bar for single open document", x + S(16), S(120),
                                     S(400), change);
    // 3.
    p = Panels[3];
    Note(p, u"The toolbars can hide themselves and show again when you move the mouse to the top of the window.",
         S(10), S(34));
    AutoHideChk = Put<TCheckBox>(p, u"Enable toolbar auto&hide", x, S(56), wide, change, true);
    // 4.
    p = Panels[4];
    Note(p, u"The Scrivora Vederad Uvuva brings together various tools and commands for document design. It is a set of "
            u"panels, each dealing with one specific characteristic of the active document.",
         S(10), S(50));
    BoardChk = Put<TCheckBox>(p, u"&Show Vederad Uvuva", x, S(66), wide, change, true);
    BoardPosPanel = Group(p, S(92), S(140));
    Note(BoardPosPanel, u"Which side of the Scrivora main window do you want the Vederad Uvuva to be docked to?", S(4),
         S(34));
    const char16_t* sides[3] = {u"&Left", u"&Right", u"L&eft && Right"};
    for (int i = 0; i < 3; ++i)
        BoardPosBtns[i] = Put<TRadioButton>(BoardPosPanel, sides[i], x + S(16), S(42 + 22 * i), S(200), change);
    // 5.
    p = Panels[5];
    auto* modeLbl = Note(p, u"Color &mode:", S(14), S(20));
    modeLbl->SetWidth(S(120));
    ColorModeCmbBx = new TComboBox(p);
    ColorModeCmbBx->SetParent(p);
    ColorModeCmbBx->Style = csDropDownList;
    ColorModeCmbBx->SetItems({u"Light", u"Dark", u"Custom"});
    ColorModeCmbBx->SetBounds(S(140), S(10), S(150), S(24));
    ColorModeCmbBx->OnChange = change;
    modeLbl->FocusControl = ColorModeCmbBx;
    AutoModeChk = Put<TCheckBox>(p, u"&Automatically switch between\rthe Light and Dark modes", S(140), S(40), S(300),
                                 change);
    AutoModeChk->SetHeight(S(36));
    AutoModeChk->SetVisible(AutoColorModeOffered());
    Note(p, u"Colors of the selected mode", S(90), S(20), true);
    auto* guiLbl = Note(p, u"Main &GUI color:", S(124), S(20));
    guiLbl->SetWidth(S(160));
    GUIColorCmbBx = new TGUIColorPalComboBox(p);
    GUIColorCmbBx->SetParent(p);
    GUIColorCmbBx->SetBounds(S(180), S(120), S(150), S(24));
    GUIColorCmbBx->Pal()->OnChange = change;
    guiLbl->FocusControl = GUIColorCmbBx;
    auto* presetLbl = Note(p, u"Document color &preset:", S(158), S(20));
    presetLbl->SetWidth(S(160));
    PresetCmbBx = new TComboBox(p);
    PresetCmbBx->SetParent(p);
    PresetCmbBx->Style = csDropDownList;
    std::vector<std::u16string> names;
    FPresets = BuildColorSchemeList(names);
    PresetCmbBx->SetItems(names);
    PresetCmbBx->SetBounds(S(180), S(154), S(250), S(24));
    PresetCmbBx->OnChange = change;
    presetLbl->FocusControl = PresetCmbBx;
    // 6.
    p = Panels[6];
    Note(p, u"The rulers show the margins, indents and tab stops of the text at the cursor, and let you change them "
            u"with the mouse.",
         S(10), S(34));
    RulersChk = Put<TCheckBox>(p, u"&Show the rulers", x, S(56), wide, change, true);
    RulersChk->AllowGrayed = true;
    // 7.
    p = Panels[7];
    Note(p, u"Typeface && font size for new documents:", S(10), S(20));
    FaceCmbBx = new TComboBox(p);
    FaceCmbBx->SetParent(p);
    FaceCmbBx->Style = csDropDownList;
    FaceCmbBx->SetItems(EnsureFontManager().FontListNames());
    FaceCmbBx->DropDownCount = std::max(8, Screen->Height() / 3 / std::max(1, S(18)));
    FaceCmbBx->SetBounds(x + S(16), S(34), S(230), S(24));
    FaceCmbBx->OnChange = change;
    SizeCmbBx = new TComboBox(p);
    SizeCmbBx->SetParent(p);
    SizeCmbBx->Style = csDropDownList;
    std::vector<std::u16string> sizeTexts;
    for (int pt = 8; pt <= 16; ++pt)
        sizeTexts.push_back(zrv::platform::Utf8ToUtf16(std::to_string(pt)) + u" pt");
    SizeCmbBx->SetItems(sizeTexts);
    SizeCmbBx->SetBounds(x + S(256), S(34), S(90), S(24));
    SizeCmbBx->OnChange = change;
    SoundChk = Put<TCheckBox>(p, u"&Play typewriter sounds when I type text in Scrivora:", x, S(74), wide, change);
    VariantCmbBx = new TComboBox(p);
    VariantCmbBx->SetParent(p);
    VariantCmbBx->Style = csDropDownList;
    VariantCmbBx->SetBounds(x + S(16), S(98), S(200), S(24));
    VariantCmbBx->OnChange = change;
    AnimationChk = Put<TCheckBox>(p, u"Text typing &animation", x, S(132), wide, change);
    CursorBtn = new TButton(p);
    CursorBtn->SetParent(p);
    CursorBtn->SetCaption(u"Text &Cursor Options...");
    CursorBtn->SetBounds(x, S(166), S(180), S(26));
    CursorBtn->OnClick = change;
    // 8.
    p = Panels[8];
    Note(p, u"Scrivora can create automatic and regular backups of all open documents. Successive versions of each "
            u"document are saved to a special folder. In this way, you will always be able to go back to earlier "
            u"versions of any document.",
         S(10), S(66));
    BackupChk = Put<TCheckBox>(p, u"&Enable automatic creation of Backup Files", x, S(84), wide, change, true);
    BackupCustomizeBtn = new TButton(p);
    BackupCustomizeBtn->SetParent(p);
    BackupCustomizeBtn->SetCaption(u"&Customize...");
    BackupCustomizeBtn->SetBounds(x + S(16), S(112), S(120), S(26));
    BackupCustomizeBtn->OnClick = change;
    // The buttons.
    auto button = [&](TButton*& b, const char16_t* caption, int left) {
        b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(left, S(300), S(100), S(26));
        b->OnClick = change;
    };
    button(InfoBtn, u"More &Info...", S(187));
    button(BackBtn, u"< &Back", S(310));
    button(NextBtn, u"&Next >", S(414));
    button(CancelBtn, u"Cancel", S(523));
    NextBtn->Default = true;
    CancelBtn->Cancel = true;
}

void TPersonalizeForm::ShowStep()
{
    Loading = true;
    PaintBoxL->Invalidate();
    PaintBoxT->Invalidate();
    for (int i = 0; i < PersonalizeStepCount; ++i)
        Panels[i]->SetVisible(i == Step);
    TToolbarManager* m = GetToolbarManager();
    const TViewOptions& v = View();
    switch (Step) {
    case 0:
        BandsBtn->SetChecked(!ToolbarsClassic());
        ClassicBtn->SetChecked(ToolbarsClassic());
        break;
    case 1:
        if (m) {
            const TToolbarSettings& s = m->GetActiveSettings();
            for (int i = 0; i < 3; ++i)
                SizeBtns[i]->SetChecked(s.ButtonSize == i);
            CompactBtn->SetChecked(s.CompactSpacing);
            UncondensedBtn->SetChecked(!s.CompactSpacing);
        }
        break;
    case 2:
        DocBarChk->SetChecked(v.DocBar[0]);
        DocBarPosPanel->SetVisible(v.DocBar[0]);
        for (int i = 0; i < 5; ++i)
            DocBarPosBtns[i]->SetChecked(v.DocBar[1] == kDocBarPos[i]);
        DocBarSingleChk->SetChecked(v.Flags & vfDocBarHideSingle);
        break;
    case 3: AutoHideChk->SetChecked(v.Toolbars[0] == 2); break;
    case 4:
        BoardChk->SetChecked(v.ControlBoard[0]);
        BoardPosPanel->SetVisible(v.ControlBoard[0]);
        for (int i = 0; i < 3; ++i)
            BoardPosBtns[i]->SetChecked(v.ControlBoard[1] == i);
        break;
    case 5: {
        TOptionsHolder* h = Holder();
        ColorModeCmbBx->SetItemIndex(h ? std::clamp<int>(h->ColorMode[0], 0, 2) : 0);
        AutoModeChk->SetChecked(h && h->ColorMode[1]);
        int preset = -1;
        const TColorScheme& current = ColorModes().Live[std::clamp(CurrentColorMode(), 0, ColorModeCount - 1)].Scheme;
        for (size_t i = 0; i < FPresets.size(); ++i)
            if (SameScheme(*FPresets[i], current)) {
                preset = int(i);
                break;
            }
        PresetCmbBx->SetItemIndex(preset);
        GUIColorCmbBx->Pal()->SyncControls();
        GUIColorCmbBx->Invalidate();
        break;
    }
    case 6: {
        const int shown = (RulerShown(0) ? 1 : 0) + (RulerShown(1) ? 1 : 0);
        RulersChk->SetState(shown == 2 ? cbChecked : shown == 1 ? cbGrayed : cbUnchecked);
        break;
    }
    case 7: {
        const auto& faces = FaceCmbBx->Items();
        const auto face = std::find(faces.begin(), faces.end(), ChosenFace);
        FaceCmbBx->SetItemIndex(face == faces.end() ? -1 : int(face - faces.begin()));
        SizeCmbBx->SetItemIndex(ChosenSize >= 16 && ChosenSize <= 32 && ChosenSize % 2 == 0 ? (ChosenSize - 16) / 2 : -1);
        if (TSoundManager* m = GetSoundManager(); m && !m->Loaded)
            m->LoadScheme();
        SoundChk->SetEnabled(ShellSoundHooks().HasSound(kTypingSoundEvent) || !TypingSchemeFile().empty());
        SoundChk->SetChecked(!SoundSettings().IsDisabled(kTypingSoundEvent));
        FillTypewriterBox(VariantCmbBx);
        VariantCmbBx->SetEnabled(SoundChk->Checked() && VariantCmbBx->Count() > 1);
        AnimationChk->SetChecked(LiveOptions().General->FlagsDOff & dofTypingAnimation);
        break;
    }
    case 8:
        BackupChk->SetChecked(LiveOptions().LoadSave->Flags & lsBackupsOn);
        BackupCustomizeBtn->SetEnabled(BackupChk->Checked());
        break;
    default: break;
    }
    InfoBtn->SetVisible(kHelpTopics[Step] != 0);
    BackBtn->SetVisible(Step > 0);
    NextBtn->SetCaption(Step == PersonalizeStepCount - 1 ? u"&Finish" : u"&Next >");
    Loading = false;
}

void TPersonalizeForm::ControlChange(TObject* sender)
{
    if (Loading)
        return;
    TToolbarManager* m = GetToolbarManager();
    TViewOptions& v = View();
    auto radioOn = [sender](TRadioButton* b) { return sender == b && b->Checked(); };
    if (radioOn(BandsBtn)) {
        ExecuteCommand(cmToolBands);
    } else if (radioOn(ClassicBtn)) {
        ExecuteCommand(cmClassicToolbars);
    } else if (m && (radioOn(SizeBtns[0]) || radioOn(SizeBtns[1]) || radioOn(SizeBtns[2]))) {
        TToolbarSettings& s = m->GetActiveSettings();
        s.ButtonSize = uint8_t(static_cast<TControl*>(sender)->Tag);
        s.Modified = true;
        ApplyToolbarLayout();
    } else if (m && (radioOn(CompactBtn) || radioOn(UncondensedBtn))) {
        TToolbarSettings& s = m->GetActiveSettings();
        s.CompactSpacing = static_cast<TControl*>(sender)->Tag != 0;
        s.Modified = true;
        ApplyToolbarLayout();
    } else if (sender == DocBarChk) {
        if ((v.DocBar[0] != 0) != DocBarChk->Checked())
            ExecuteCommand(cmDocumentBar);
    } else if (auto* b = dynamic_cast<TRadioButton*>(sender);
               b && b->Checked() && std::find(std::begin(DocBarPosBtns), std::end(DocBarPosBtns), b) !=
                                        std::end(DocBarPosBtns)) {
        ExecuteCommand(cmDocBarEmbedded + int32_t(b->Tag));
    } else if (sender == DocBarSingleChk) {
        v.Flags = DocBarSingleChk->Checked() ? (v.Flags | vfDocBarHideSingle) : (v.Flags & ~vfDocBarHideSingle);
        UpdateDocBar();
    } else if (sender == AutoHideChk) {
        ExecuteCommand(AutoHideChk->Checked() ? cmAutohideToolbars : cmShowToolbars);
    } else if (sender == BoardChk) {
        if ((v.ControlBoard[0] != 0) != BoardChk->Checked())
            ExecuteCommand(cmVederadUvuva);
        v.ControlBoard[0] = BoardChk->Checked() ? 1 : 0;
    } else if (radioOn(BoardPosBtns[0]) || radioOn(BoardPosBtns[1]) || radioOn(BoardPosBtns[2])) {
        const int side = int(std::find(std::begin(BoardPosBtns), std::end(BoardPosBtns), sender) - std::begin(BoardPosBtns));
        ExecuteCommand(cmBoardLeft + side);
        v.ControlBoard[1] = uint8_t(side);
    } else if (sender == RulersChk) {
        const bool want = RulersChk->State() != cbUnchecked;
        if (RulerShown(0) != want)
            ExecuteCommand(cmHorizontalRuler);
        if (RulerShown(1) != want)
            ExecuteCommand(cmVerticalRuler);
    } else if (sender == ColorModeCmbBx || sender == AutoModeChk) {
        TOptionsHolder* h = Holder();
        if (h && sender == ColorModeCmbBx && ColorModeCmbBx->ItemIndex() >= 0 &&
            ColorModeCmbBx->ItemIndex() != h->ColorMode[0]) {
            h->ColorMode[0] = uint8_t(ColorModeCmbBx->ItemIndex());
            ApplyColorMode();
            GUIColorCmbBx->Invalidate();
        }
        if (h)
            h->ColorMode[1] = AutoModeChk->Checked() ? 1 : 0;
    } else if (sender == PresetCmbBx) {
        const int i = PresetCmbBx->ItemIndex();
        if (i >= 0 && size_t(i) < FPresets.size()) {
            ColorModes().Live[std::clamp(CurrentColorMode(), 0, ColorModeCount - 1)].Scheme = *FPresets[size_t(i)];
            ApplyColorMode();
            GUIColorCmbBx->Invalidate();
        }
    } else if (sender == GUIColorCmbBx->Pal()) {
        ApplyColorMode();
    } else if (sender == FaceCmbBx || sender == SizeCmbBx) {
        if (FaceCmbBx->ItemIndex() >= 0)
            ChosenFace = FaceCmbBx->Items()[size_t(FaceCmbBx->ItemIndex())];
        if (SizeCmbBx->ItemIndex() >= 0)
            ChosenSize = 16 + 2 * SizeCmbBx->ItemIndex();
        ApplySampleFont();
    } else if (sender == SoundChk) {
        SetTypingSounds(SoundChk->Checked());
        FillTypewriterBox(VariantCmbBx);
        VariantCmbBx->SetEnabled(SoundChk->Checked() && VariantCmbBx->Count() > 1);
    } else if (sender == VariantCmbBx) {
        if (VariantCmbBx->ItemIndex() >= 0)
            SoundSettings().TW = VariantCmbBx->ItemIndex() + 1;
    } else if (sender == AnimationChk) {
        uint32_t& f = LiveOptions().General->FlagsDOff;
        f = AnimationChk->Checked() ? (f | dofTypingAnimation) : (f & ~dofTypingAnimation);
    } else if (sender == CursorBtn) {
        RunProgramCaretOptions();
    } else if (sender == BackupChk) {
        uint32_t& f = LiveOptions().LoadSave->Flags;
        f = BackupChk->Checked() ? (f | lsBackupsOn) : (f & ~lsBackupsOn);
    } else if (sender == BackupCustomizeBtn) {
        ExecuteCommand(cmBackupOptions);
    } else if (sender == InfoBtn) {
        GetHelpManager()->ShowTopic(kHelpTopics[Step]);
    } else if (sender == BackBtn) {
        if (Step > 0) {
            ClearHighlights();
            --Step;
        }
    } else if (sender == NextBtn) {
        ClearHighlights();
        if (Step == PersonalizeStepCount - 1) {
            Finished = true;
            ModalResult = mrOk;
            return;
        }
        ++Step;
        if (Step == 2 || Step == 7)
            OpenDemoDocuments(Step == 7);
    } else if (sender == CancelBtn) {
        if (ConfirmCancel()) {
            Finished = true;
            ModalResult = mrCancel;
        }
        return;
    }
    ShowStep();
}

bool TPersonalizeForm::ConfirmCancel()
{
    std::string text = "Are you sure that you want to cancel the personalization of Scrivora?";
    if (FirstRun)
        text += " In this case, the default settings of Scrivora will be used.";
    return ShowMessageBox(text, mkConfirmation, mbYes | mbNo) == mrYes;
}

void TPersonalizeForm::OpenDemoDocuments(bool forTyping)
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    // The document limit is never reached for a demonstration.
    while (d->OpenDocs.size() < 10 || (forTyping && DemoDocs.empty())) {
        const size_t before = d->OpenDocs.size();
        if (!d->NewDocument(u"", 0, false) || d->OpenDocs.size() == before)
            break;
        DemoDocs.push_back(d->OpenDocs.back());
    }
}

TDoc* TPersonalizeForm::DemoTarget()
{
    // The demonstration types only into a document the wizard opened.
    TDoc* active = GetActiveDoc();
    if (active && std::find(DemoDocs.begin(), DemoDocs.end(), active) != DemoDocs.end())
        return active;
    if (DemoDocs.empty())
        return nullptr;
    TDoc* doc = DemoDocs.back();
    SetActiveDoc(doc);
    return doc;
}

void TPersonalizeForm::EmptyDemo()
{
    if (OnWholeDocument(DemoTarget(), [] { ExecuteCommand(cmDelete); }))
        TypingPos = 0;
}

void TPersonalizeForm::ApplySampleFont()
{
    OnWholeDocument(DemoTarget(), [this] {
        ExecuteCommandWithParam(cmSetFont, &ChosenFace);
        ExecuteCommandWithParam(cmSetFontSize, &ChosenSize);
    });
}

void TPersonalizeForm::Tick()
{
    const uint32_t t = Now();
    const bool toggle = t - LastToggle >= 1000;
    auto flip = [&](uint8_t bit, bool show) {
        if (!toggle)
            return false;
        LastToggle = t;
        PersonalizeHighlight = show ? uint8_t(PersonalizeHighlight ^ bit) : uint8_t(PersonalizeHighlight & ~bit);
        return true;
    };
    switch (Step) {
    case 0: case 1: case 3:
        if (flip(phToolbars, View().Toolbars[0] != 0))
            if (TCommandBarBand* band = GetCommandBarBand())
                band->Invalidate();
        break;
    case 2:
        if (flip(phDocBar, View().DocBar[0] != 0))
            UpdateDocBar();
        break;
    case 4:
        if (flip(phBoards, View().ControlBoard[0] != 0)) {
            if (TCustomForm* main = GetMainForm())
                main->Invalidate();
            InvalidateControlBoards();
        }
        break;
    case 6:
        if (flip(phRulers, RulerShown(0) || RulerShown(1)))
            InvalidateActiveRulers();
        break;
    case 7: {
        PersonalizeHighlight |= phTyping;
        if (t < NextTypeTick)
            break;
        NextTypeTick = t + 100 + uint32_t(TypingPauses() % 700);
        TDoc* doc = DemoTarget();
        TDocForm* form = doc ? FormOf(doc) : nullptr;
        if (!form)
            break;
        const std::u16string sample = kSample;
        if (TypingPos >= sample.size()) {
            EmptyDemo();
            ApplySampleFont();
            break;
        }
        int32_t result = 0;
        form->TypeChar(sample[TypingPos++], &result);
        break;
    }
    default: break;
    }
}

void TPersonalizeForm::ClearHighlights()
{
    const uint8_t was = PersonalizeHighlight;
    PersonalizeHighlight = 0;
    if (was & phToolbars)
        if (TCommandBarBand* band = GetCommandBarBand())
            band->Invalidate();
    if (was & phDocBar)
        UpdateDocBar();
    if (was & phBoards)
        if (TCustomForm* main = GetMainForm())
            main->Invalidate();
    if (was & phRulers)
        InvalidateActiveRulers();
    if (was & phBoards)
        InvalidateControlBoards();
    if (was & phTyping)
        EmptyDemo();
}

void TPersonalizeForm::Finish(bool ok)
{
    FTimer->SetEnabled(false);
    const bool closing = Application && Application->Terminated();
    if (!closing) {
        ClearHighlights();
        if (!ok) {
            TViewOptions& v = View();
            if (TOptionsHolder* h = Holder()) {
                if (RulerShown(0) != (FViewSet[0] != 0))
                    ExecuteCommand(cmHorizontalRuler);
                if (RulerShown(1) != (FViewSet[1] != 0))
                    ExecuteCommand(cmVerticalRuler);
                std::copy(std::begin(FColorMode), std::end(FColorMode), h->ColorMode);
            }
            if (v.ControlBoard[1] != FSaved.View->ControlBoard[1])
                ExecuteCommand(cmBoardLeft + FSaved.View->ControlBoard[1]);
            const bool boardWasOn = v.ControlBoard[0] != 0;
            TOptionsHolder::CopyOptionRecords(FSaved, LiveOptions());
            if (!boardWasOn && LiveOptions().View->ControlBoard[0])
                ExecuteCommand(cmBoardLeft + LiveOptions().View->ControlBoard[1]);
            if (TToolbarManager* m = GetToolbarManager()) {
                m->ToolBandSettings = FToolBands;
                m->ClassicSettings = FClassic;
            }
            for (int i = 0; i < ColorModeCount; ++i)
                ColorModes().Live[i] = FModes[i];
            if (TOptionsHolder* h = Holder())
                h->ApplyAll();
            ApplyColorMode();
            ProgramHooks().ApplyToolbarLayout();
            UpdateDocBar();
        }
        // 2.
        if (ok && (ChosenFace != TemplateFace || ChosenSize != TemplateSize)) {
            struct TFontChoice {
                std::u16string Face;
                int32_t Size;
            } choice{ChosenFace, ChosenSize};
            if (TDoc* t = OpenTemplateDoc(DefaultTemplatePath())) {
                TCharFormat f;
                std::fill(std::begin(f.P), std::end(f.P), PropUndefined);
                f[cpFont] = FindRegFontHandle(choice.Face, PropUndefined);
                f[cpSize] = choice.Size;
                const int32_t last = t->StoryLastParagraph(stMain);
                TDocRange all{{0, 0, 0, 0}, {last, t->GetParLength(last), 0, 0}};
                PerformOperation(t, TOpFormatCharacters{.Range = &all, .Format = &f});
                TDocDispatcher* d = GetDocDispatcher();
                if (!(d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), t) != d->OpenDocs.end())) {
                    t->Save();
                    FreeDocUnlessOpen(t);
                }
            }
        }
        // 3. The demonstration documents go without a question.
        if (TDocDispatcher* d = GetDocDispatcher())
            for (TDoc* doc : DemoDocs)
                if (std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end()) {
                    doc->SetModified(false);
                    d->CloseDocument(doc, true);
                }
        DemoDocs.clear();
        // The user's document is the active one again.
        if (TDocDispatcher* d = GetDocDispatcher(); d && FActiveAtStart &&
                                                    std::find(d->OpenDocs.begin(), d->OpenDocs.end(), FActiveAtStart) !=
                                                        d->OpenDocs.end())
            SetActiveDoc(FActiveAtStart);
        LiveOptions().NewDoc->ViewMode = FNewDocViewMode;
        if (FActiveViewKind >= 0 && GetActiveDoc() == FActiveAtStart)
            ExecuteCommand(FActiveViewKind == vkDraftWrapped ? cmDraftViewWrapToWindow : cmDraftView);
    }
    // 4.
    if (FirstRun && !closing) {
        std::string again = "To open the \"Quick Personalization\" dialog again, please choose the \"Tools | Quick "
                            "Personalization...\" command of the main menu at the top of the Scrivora window.\r\rFor "
                            "more personalization options, please use the \"View\" and \"Tools\" commands of the main "
                            "menu. You can also right-click various GUI elements for additional settings.";
        ShowInfoBox(ok ? "Scrivora Word Processor is ready to be used.\r\r" + again : again);
    }
}

void TPersonalizeForm::PaintLeft()
{
    HDC dc = PaintBoxL->Canvas()->Handle();
    const int w = PaintBoxL->Width(), h = PaintBoxL->Height();
    COLORREF below = 0x94582B;
    if (FPicture && FPicture->Width() > 0) {
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, w, w, FPicture->CanvasHandle(), 0, 0, FPicture->Width(), FPicture->Height(), SRCCOPY);
        below = GetPixel(FPicture->CanvasHandle(), 0, FPicture->Height() - 1);
    }
    FillRectColor(dc, RECT{0, w, w, h}, below);
    FillRectColor(dc, RECT{w - 1, 0, w, h}, kNavy);
    const std::u16string text = u"Step " + zrv::platform::Utf8ToUtf16(std::to_string(Step + 1)) + u" of " +
                                zrv::platform::Utf8ToUtf16(std::to_string(PersonalizeStepCount));
    const SIZE size = DrawTitle(dc, text, [&](SIZE s) { return POINT{(w - s.cx) / 2, h - 5 * s.cy}; });
    const int top = h - 5 * size.cy;
    RECT bar{w / 8, top + size.cy + size.cy / 10, w * 7 / 8, top + size.cy + size.cy * 9 / 10};
    FrameRectColor(dc, bar, 0x696969);
    InflateRect(&bar, -2, -2);
    bar.right = bar.left + (bar.right - bar.left) * (Step + 1) / PersonalizeStepCount;
    FillRectColor(dc, bar, 0xEE687B);
}

void TPersonalizeForm::PaintTop()
{
    HDC dc = PaintBoxT->Canvas()->Handle();
    const int w = PaintBoxT->Width(), h = PaintBoxT->Height();
    FillRectColor(dc, RECT{0, 0, w, h}, 0xF5F5F5);
    FillRectColor(dc, RECT{0, h - 1, w, h}, kNavy);
    DrawTitle(dc, kTitles[Step], [&](SIZE s) {
        const int at = (h - s.cy - 1) / 2;
        return POINT{at, at};
    });
}

void RunQuickPersonalization(bool firstRun)
{
    // 1.
    if (IsFullScreen())
        ExecuteCommand(cmFullScreen);
    if (TDoc* doc = GetActiveDoc(); doc && TOptionsHolder::DocInPrintPreview(doc))
        ExecuteCommand(cmPrintPreview);
    TMainForm* main = GetMainForm2();
    const TWindowState state = main ? main->WindowState() : wsNormal;
    if (main)
        main->SetWindowState(wsMaximized);
    bool ok = false;
    {
        TPersonalizeForm f(firstRun);
        ok = ShowDialog(f) == mrOk;
        f.Finish(ok);
    }
    if (main && !(Application && Application->Terminated()))
        main->SetWindowState(state);
}

void InstallPersonalize()
{
    ShellUnitHooks().RunQuickPersonalization = RunQuickPersonalization;
    RegisterCommandRoutine(cmQuickPersonalization, [](int32_t) { RunQuickPersonalization(false); });
}
