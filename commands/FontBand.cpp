#include "commands/FontBand.h"

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandState.h"
#include "commands/FileBandInternal.h"
#include "commands/FormatBandHooks.h"
#include "commands/HotKeys.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/HeaderFooter.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "resources/CommandIds.h"
#include "services/app/SoundEvents.h"

namespace {

// Name indexes of the language step and of the two colourings.
constexpr uint8_t onChangeLanguage = 38, onHighlight = 11, onFontColor = 12;

// Bit 0 of operation 2's flags: a colour applied where only the caret is.
constexpr uint8_t fcColorAtCaret = 1;

COLORREF HighlightColor()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g ? g->HiliteCol : 0xFFFF;
}

COLORREF FontColor()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g ? g->FontCol : 255;
}

// One font command's frame: the work record, the values it starts from, and
// whether it edits the brush.
struct TFontWork {
    TDoc& Doc;
    bool Brush;
    TCharFormat Work;
    TCharFormat Current;
    uint8_t Flags = 0;
    uint8_t Name = NoNameOverride;

    TFontWork(TDoc& doc, int32_t id) : Doc(doc), Brush(GetCommandManager()->MouseToolMode == mtFormatBrush && IsFormatBrushCommand(id))
    {
        if (Brush) {
            Work = FormatBrush().CharFormat;
            Current = FormatBrush().CharFormat;
        } else {
            SetCharFormatUndefined(Work);
            Current = doc.CurCharFormat;
        }
    }

    void Toggle(int prop)
    {
        Work[prop] = ToggledCharValue(Current[prop], Brush);
        if (Work[prop] == PropUndefined || Work[prop] == 0)
            return;
        // Switching one on switches its partner off.
        switch (prop) {
        case cpStrike: Work[cpDoubleStrike] = 0; break;
        case cpDoubleStrike: Work[cpStrike] = 0; break;
        case cpSmallCaps: Work[cpAllCaps] = 0; break;
        case cpAllCaps: Work[cpSmallCaps] = 0; break;
        case cpShadow: Work[cpEmboss] = Work[cpEngrave] = 0; break;
        default: break;
        }
    }

    // A property with one value per command (underline kinds, scripts):
    // mixed takes the value, the same value again takes it off.
    void Choose(int prop, int32_t value, int32_t off)
    {
        const int32_t current = Current[prop];
        if (current == PropUndefined)
            Work[prop] = value;
        else if (Brush && current == 0)
            Work[prop] = PropUndefined;
        else
            Work[prop] = current == value ? off : value;
    }

    // A colour: the option's colour, or automatic when the selection has it already.
    void Color(int prop, COLORREF color)
    {
        Work[prop] = Current[prop] == int32_t(color) ? ColorAuto : int32_t(color);
    }

    void Finish()
    {
        if (Brush) {
            FormatBrush().CharFormat = Work;
            RefreshMainUI();
            return;
        }
        UndefineEqualCharProps(Work, Current);
        Work[cpLanguage] = PropUndefined;
        if (IsCharFormatUndefined(Work))
            return;
        Doc.NameOverride = Name;
        PerformOperation(&Doc, TOpFormatCharacters{.Fragment = &SelectionRanges(Doc), .Format = &Work, .Flags = Flags});
        Doc.NameOverride = NoNameOverride;
    }
};

void StepAttribute(TDoc& doc, int attribute, int32_t step)
{
    PerformOperation(&doc, TOpStepCharAttribute{.Amount = step, .Attribute = attribute});
}

void ResetToStyle(TDoc& doc)
{
    uint8_t characters = 1;
    // No fragment without a selection: the reset starts from the caret, not from where a selection was cancelled.
    PerformOperation(&doc, TOpResetToStyleFormat{.Fragment = HasSelection(doc) ? &SelectionRanges(doc) : nullptr,
                                                 .Characters = characters});
}

void FontDialog(TDoc& doc, int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    TFontWork w(doc, id);
    TCharFormat f = w.Current;
    f[cpLanguage] = PropUndefined;
    if (!h.ShowFontFormatDialog(f, w.Brush ? 1 : 0, w.Brush ? 9100 : 9000))
        return;
    w.Work = f;
    w.Finish();
}

// 12001 and 12002 edit the find window's search or replacement format.
void FindFontDialog(int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    const bool replacement = id == cmReplaceFontFormat;
    TCharFormat* format = h.FindCharFormat(replacement);
    EditFindWindowSide(id, replacement, format != nullptr,
                       [&] { return h.ShowFontFormatDialog(*format, replacement ? 1 : 9, 9000); });
}

void FindLanguageDialog(int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    const bool replacement = id == cmReplaceLanguage;
    int32_t* language = h.FindLanguage(replacement);
    EditFindWindowSide(id, replacement, language != nullptr, [&] { return h.ChooseLanguage(*language); });
}

} // namespace

void ApplyLanguage(TDoc& doc, int32_t language)
{
    TCharFormat f;
    SetCharFormatUndefined(f);
    f[cpLanguage] = language;
    uint8_t flags = 0;
    doc.NameOverride = onChangeLanguage;
    PerformOperation(&doc, TOpFormatCharacters{.Fragment = &SelectionRanges(doc), .Format = &f, .Flags = flags});
    doc.NameOverride = NoNameOverride;
}

namespace {

void ChangeLanguage(TDoc& doc)
{
    TFormatBandHooks& h = FormatBandHooks();
    int32_t language = doc.CurCharFormat[cpLanguage];
    if (h.ChooseLanguage(language))
        ApplyLanguage(doc, language);
}

void Scale(TDoc& doc)
{
    TFormatBandHooks& h = FormatBandHooks();
    int32_t percent = 100;
    if (h.RunScalingDialog(percent))
        StepAttribute(doc, cpSize, 2000 + percent);
}

void ShrinkPages(TDoc& doc)
{
    if (IsEditingHeaderFooter(doc))
        ExecuteCommand(cmHeaderFooter);
    RunOperation(&doc, opShrinkPageCount);
}

// The commands that run without a document.
bool RunGlobal(int32_t id)
{
    TFormatBandHooks& h = FormatBandHooks();
    switch (id) {
    case cmFindFontFormat:
    case cmReplaceFontFormat:
        FindFontDialog(id);
        return true;
    case cmFindLanguage:
    case cmReplaceLanguage:
        FindLanguageDialog(id);
        return true;
    case cmDefaultLanguage:
        h.ShowDefaultLanguageDialog();
        return true;
    case cmClearLanguageHistory:
        h.ClearLanguageHistory();
        return true;
    case cmOpenFontListBox:
    case cmOpenFontSizeListBox:
        h.ClickToolbarCommand(id == cmOpenFontListBox ? cmSetFont : cmSetFontSize);
        return true;
    default:
        return false;
    }
}

} // namespace

int32_t ToggledCharValue(int32_t current, bool brush)
{
    if (current == PropUndefined)
        return 1;
    if (brush && current == 0)
        return PropUndefined;
    return (current & 0x7F) ^ 1;
}

bool FontFormatCopied() { return FormatBrush().CharFormatCopied; }

void ExecuteFontCommand(int32_t id)
{
    if (RunGlobal(id))
        return;
    TDoc* docp = BeginFormatCommand();
    if (!docp)
        return;
    TDoc& doc = *docp;

    switch (id) {
    case cmFontFormat: FontDialog(doc, id); return;
    case cmCopyFontFormat:
        FormatBrush().CharFormat = doc.CurCharFormat;
        FormatBrush().CharFormatCopied = true;
        RefreshMainUI();
        return;
    case cmShrinkFontSize: StepAttribute(doc, cpSize, -2); return;
    case cmGrowFontSize: StepAttribute(doc, cpSize, 2); return;
    case cmShrinkFontSizePredefined: StepAttribute(doc, cpSize, -2000); return;
    case cmGrowFontSizePredefined: StepAttribute(doc, cpSize, 2000); return;
    case cmProportionalFontScaling: Scale(doc); return;
    case cmShrinkPageCount: ShrinkPages(doc); return;
    case cmResetFontFormat: ResetToStyle(doc); return;
    case cmCompressText: StepAttribute(doc, cpSpacing, -2); return;
    case cmExpandText: StepAttribute(doc, cpSpacing, 2); return;
    case cmOffsetUp: StepAttribute(doc, cpVertOffset, 1); return;
    case cmOffsetDown: StepAttribute(doc, cpVertOffset, -1); return;
    case cmLanguage: ChangeLanguage(doc); return;
    default: break;
    }

    TFontWork w(doc, id);
    int sound = 0;
    if (id >= cmUnderline && id <= cmHeavyWaveUnderline) {
        w.Choose(cpUnderline, UnderlineKindOf(id), ulNone);
        sound = seUnderline;
    } else {
        switch (id) {
        case cmPasteFontFormat: w.Work = FormatBrush().CharFormat; break;
        case cmBold: w.Toggle(cpBold); sound = seBold; break;
        case cmItalic: w.Toggle(cpItalic); sound = seItalic; break;
        case cmStrikeout: w.Toggle(cpStrike); break;
        case cmDoubleStrikeout: w.Toggle(cpDoubleStrike); break;
        case cmSuperscript: w.Choose(cpVertScript, 1, 0); break;
        case cmSubscript: w.Choose(cpVertScript, 2, 0); break;
        case cmSmallCaps: w.Toggle(cpSmallCaps); break;
        case cmAllCaps: w.Toggle(cpAllCaps); break;
        case cmTextShadow: w.Toggle(cpShadow); break;
        case cmApplyHighlight:
            w.Color(cpHighlight, HighlightColor());
            w.Flags = fcColorAtCaret;
            w.Name = onHighlight;
            break;
        case cmApplyFontColor:
            w.Color(cpColor, FontColor());
            w.Flags = HasSelection(doc) ? 0 : fcColorAtCaret;
            w.Name = onFontColor;
            break;
        default: return;
        }
    }
    w.Finish();
    if (sound)
        PlayCommandSound(sound);
}

void InstallFontBand()
{
    RegisterBandExecutor(TCommandBand::Font, ExecuteFontCommand);
    FormatBandHooks().ClearLanguageHistory = [] { GetLangManager().ClearHistory(); };
    CommandHooks().FontFormatCopied = FontFormatCopied;
    HotKeyHooks().ExecuteWithParameter = [](int32_t id, const std::u16string& text, int32_t value) {
        if (id == cmSetFont)
            ExecuteCommandWithParam(id, &text);
        else
            ExecuteCommandWithParam(id, &value);
    };
    HotKeyHooks().SetCurrentColor = [](int kind, int32_t color) {
        TGeneralOptions* g = LiveOptions().General;
        if (!g || (kind != 2 && kind != 3))
            return;
        (kind == 2 ? g->FontCol : g->HiliteCol) = COLORREF(color);
        ExecuteCommand(kind == 2 ? cmApplyFontColor : cmApplyHighlight);
    };
}

TDoc* BeginFormatCommand()
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return nullptr;
    AddEditingTime(*doc);
    EndMultiSelectionOvertype(*doc);
    return doc;
}

TFormatBandHooks& FormatBandHooks()
{
    static TFormatBandHooks hooks;
    return hooks;
}
