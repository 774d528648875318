#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandState.h"
#include "commands/CommandTable.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "editing/Format.h"
#include "foundation/Constants.h"
#include "foundation/Options.h"
#include "platform/Format.h"
#include "resources/CommandIds.h"

namespace {

const char16_t* const BrushOnText =
    u"Since the Format Brush mode is on, this command changes the formatting borne by the Format Brush.";
const char16_t* const BrushExcludedText =
    u"This formatting attribute is currently excluded from the Format Brush. The Format Brush will not modify the "
    u"corresponding formatting of document text.";

std::u16string FromAscii(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

bool InList(int32_t id, std::initializer_list<int32_t> ids)
{
    for (int32_t i : ids)
        if (i == id)
            return true;
    return false;
}

bool IsParagraphHintCommand(int32_t id)
{
    return InList(id, {cmParagraphFormat, cmCopyParagraphFormat, cmPasteParagraphFormat, cmIncreaseLeftIndent,
                       cmDecreaseLeftIndent, cmAddRemoveFirstLineIndent, cmSingleLineSpacing, cmOneAndHalfLineSpacing,
                       cmDoubleLineSpacing, cmSpacingBeforeAfter, cmResetParagraphFormat, cmParagraphBordersShading,
                       cmStyle, cmUpdateStyle, cmSetStyle}) ||
           (id >= cmLeftAlign && id <= cmJustifiedAlign) ||
           (id >= cmKeepWithNextParagraph && id <= cmNoSpaceBetweenSameStyle) ||
           (id >= cmBullets && id <= cmOutlineList);
}

bool IsFontHintCommand(int32_t id)
{
    return InList(id, {cmFontFormat, cmPasteFontFormat, cmBold, cmItalic, cmUnderlineColor, cmSuperscript, cmSubscript,
                       cmSmallCaps, cmAllCaps, cmShrinkFontSize, cmGrowFontSize, cmTextShadow, cmResetFontFormat,
                       cmCompressText, cmExpandText, cmOffsetUp, cmOffsetDown, cmSetFont, cmSetFontSize}) ||
           (id >= cmUnderline && id <= cmDoubleStrikeout);
}

// Paragraph property of a command and its mixed-selection sentence; -1 none.
int ParagraphPropOf(int32_t id, const char16_t*& mixed)
{
    if (id >= cmLeftAlign && id <= cmJustifiedAlign) {
        mixed = u"The selected text contains paragraphs with different align.";
        return ppAlign;
    }
    switch (id) {
    case cmSingleLineSpacing: case cmOneAndHalfLineSpacing: case cmDoubleLineSpacing:
        mixed = u"The selected text contains paragraphs with different line spacing.";
        return ppLineSpacing;
    case cmKeepWithNextParagraph:
        mixed = u"The selected text contains both \"keep with next\" and not \"keep with next\" paragraphs.";
        return ppKeepNext;
    case cmKeepParagraphLinesTogether:
        mixed = u"The selected text contains both \"keep lines together\" and not \"keep lines together\" paragraphs.";
        return ppKeepTogether;
    case cmPageBreakBeforeParagraph:
        mixed = u"The selected text contains both \"page break before\" and not \"page break before\" paragraphs.";
        return ppPageBreakBefore;
    case cmWidowOrphanControl:
        mixed = u"The selected text contains a mix of paragraphs with and without \"widow/orphan control\".";
        return ppWidowControl;
    case cmNoSpaceBetweenSameStyle:
        mixed = u"The selected text contains a mix of paragraphs with and without \"don't add space between "
                u"paragraphs of the same style\".";
        return ppContextualSpacing;
    case cmBullets: case cmNumbering: case cmOutlineList:
        mixed = u"The selected text contains paragraphs with different bullet and/or numbering formatting.";
        return ppList;
    case cmSetStyle:
        mixed = u"The selected text contains paragraphs associated with different styles.";
        return ppStyle;
    default:
        return -1;
    }
}

int CharacterPropOf(int32_t id, const char16_t*& mixed)
{
    switch (id) {
    case cmBold: mixed = u"The selected text contains both bold and non-bold fragments."; return cpBold;
    case cmItalic: mixed = u"The current selection contains both italic and non-italic fragments."; return cpItalic;
    case cmStrikeout: mixed = u"The selected text contains both stroke and non-stroke fragments."; return cpStrike;
    case cmDoubleStrikeout:
        mixed = u"The selected text contains both double-stroke and non-double-stroke fragments.";
        return cpDoubleStrike;
    case cmSuperscript: case cmSubscript:
        mixed = u"The selected text contains both sub-/superscripted and non-sub-/superscripted fragments.";
        return cpVertScript;
    case cmSmallCaps:
        mixed = u"The selected text contains both \"small caps\" and non-\"small caps\" fragments.";
        return cpSmallCaps;
    case cmAllCaps:
        mixed = u"The selected text contains both \"all caps\" and non-\"all caps\" fragments.";
        return cpAllCaps;
    case cmTextShadow: mixed = u"The selected text contains both shadow and non-shadow fragments."; return cpShadow;
    case cmSetFont: mixed = u"The selected text contains fragments formatted with different fonts."; return cpFont;
    case cmSetFontSize:
        mixed = u"The selected text contains fragments formatted with different font sizes.";
        return cpSize;
    default:
        break;
    }
    if (id >= cmUnderline && id <= cmHeavyWaveUnderline) {
        // Only the plain Underline command speaks of mixed underlines; the
        // brush sentence covers every underline kind.
        mixed = id == cmUnderline ? u"The selected text contains fragments with different underline formatting."
                                  : nullptr;
        return cpUnderline;
    }
    return -1;
}

bool FormatWithoutSelection()
{
    const TEditOptions* edit = LiveOptions().Edit;
    return edit && (edit->Flags & eoFormatWithoutSelection);
}

void AddSentence(std::u16string& hint, std::u16string_view sentence)
{
    hint += u"^p^p";
    hint += sentence;
}

void AddColorToolSentences(std::u16string& hint, int32_t id, TDoc* doc)
{
    const bool highlight = id == cmHighlight;
    if (GetCommandManager()->MouseToolMode == mtFormatBrush) {
        std::u16string s = BrushOnText;
        s += u"^p^p";
        const int prop = highlight ? cpHighlight : cpColor;
        if (FormatBrush().CharFormat[prop] == PropUndefined) {
            s += BrushExcludedText;
            s += highlight ? u"^pTo include highlight in the Format Brush, choose the desired color from the drop-down "
                             u"menu of this command."
                           : u"^pTo include font color in the Format Brush, choose the desired color from the drop-down "
                             u"menu of this command.";
        } else {
            s += highlight ? u"To exclude highlight from the Format Brush, click this command.^p^pTo change the "
                             u"highlight color borne by the Format Brush, use the drop-down menu of this command."
                           : u"To exclude font color from the Format Brush, click this command.^p^pTo change the "
                             u"font color borne by the Format Brush, use the drop-down menu of this command.";
        }
        AddSentence(hint, s);
        return;
    }
    if (GetCommandManager()->MouseToolMode == (highlight ? mtHighlight : mtFontColor)) {
        AddSentence(hint,
                    highlight
                        ? u"The Highlight mode is on. Now you can apply the chosen highlight color to text fragments "
                          u"by selecting them with the mouse. The chosen highlight color would also be applied to any "
                          u"text that you type under the Highlight mode.^p^pClick this command to cancel the Highlight "
                          u"mode, or choose another color for the Highlight mode from the drop-down list of this "
                          u"command."
                        : u"The Font Color mode is on. Now you can apply the chosen font color to text fragments by "
                          u"selecting them with the mouse. The chosen font color would also be applied to any text "
                          u"that you type under the Font Color mode.^p^pClick this command to cancel the Font Color "
                          u"mode, or choose another color for the Font Color mode from the drop-down list of this "
                          u"command.");
        return;
    }
    if (doc && HasSelection(*doc)) {
        AddSentence(hint, highlight ? u"Click this command to apply the current highlight color to the selected text. "
                                      u"To apply a different color, choose it from the drop-down list of this command."
                                    : u"Click this command to apply the current font color to the selected text. To "
                                      u"apply a different color, choose it from the drop-down list of this command.");
        return;
    }
    AddSentence(hint,
                highlight
                    ? u"Click this command to start the Highlight mode with the current highlight color, or choose "
                      u"another color from the drop-down list of this command.^p^pWhen the Highlight mode is on, you "
                      u"can apply the chosen highlight color to text fragments by selecting them with the mouse. The "
                      u"chosen highlight color would also be applied to any text that you type under the Highlight "
                      u"mode."
                    : u"Click this command to start the Font Color mode with the current color, or choose another "
                      u"color from the drop-down list of this command.^p^pWhen the Font Color mode is on, you can "
                      u"apply the chosen font color to text fragments by selecting them with the mouse. The chosen "
                      u"font color would also be applied to any text that you type under the Font Color mode.");
}

void AddFormatSentences(std::u16string& hint, int32_t id, TDoc* doc)
{
    const bool brush = GetCommandManager()->MouseToolMode == mtFormatBrush && IsFormatBrushCommand(id);
    const bool selection = doc && HasSelection(*doc);
    if (id == cmFormatBrush) {
        if (GetCommandManager()->MouseToolMode != mtFormatBrush)
            AddSentence(hint, FromAscii(UnavailabilityReasons[selection ? 1 : 0]));
        return;
    }
    if (id == cmHighlight || id == cmFontColor) {
        AddColorToolSentences(hint, id, doc);
        return;
    }
    const char16_t* mixed = nullptr;
    int prop = -1;
    bool unset = false;
    if (IsParagraphHintCommand(id)) {
        if (brush)
            AddSentence(hint, BrushOnText);
        else
            AddSentence(hint, selection ? u"Would be applied to the selected paragraphs."
                                        : u"Would be applied to the current paragraph.");
        prop = ParagraphPropOf(id, mixed);
        if (prop >= 0)
            unset = IsParAttrUndefined(CommandFormats(id).Par, prop);
    } else if (IsFontHintCommand(id)) {
        if (brush)
            AddSentence(hint, BrushOnText);
        else if (selection)
            AddSentence(hint, u"Would be applied to the current selection.");
        else if (FormatWithoutSelection())
            AddSentence(hint, u"Would be applied to the current word because the \"Format without selection\" option "
                              u"is checked on the \"Edit\" tab of the \"Tools | Options...\" dialog.");
        else
            AddSentence(hint, u"Since there is no selection in the active document, and the \"Format without "
                              u"selection\" option is unchecked on the \"Edit\" tab of the \"Tools | Options...\" "
                              u"dialog, this command has no immediate effect. New formatting would be automatically "
                              u"applied to any new text you type at the current location in the document.");
        prop = CharacterPropOf(id, mixed);
        if (prop >= 0)
            unset = CommandFormats(id).Char[prop] == PropUndefined;
    } else if (id == cmRepeatAsHeaderRow) {
        if (GetCommandState(cmRepeatAsHeaderRow) == csMixed)
            AddSentence(hint, u"The table selection contains a mix of header rows and non-header rows.");
        return;
    } else {
        return;
    }
    if (prop < 0 || !unset)
        return;
    if (brush)
        AddSentence(hint, BrushExcludedText);
    else if (mixed)
        AddSentence(hint, mixed);
}

} // namespace

std::u16string GetCommandRichHint(int32_t id, int32_t& helpContext)
{
    helpContext = 0;
    id = CommandAlias(id);
    TCommandManager& m = *GetCommandManager();
    std::u16string hint = u"^b" + m.GetCommandName(id, 0) + u"^d";
    if (std::u16string key = GetCommandHotKeyText(id); !key.empty())
        hint += u"     ^b^C" + key + u"^d";
    std::u16string extended = LookupIdText(CommandHintTable(), id);
    if (!extended.empty()) {
        helpContext = SplitHelpContext(extended);
        if (id == cmSetFontSize) {
            for (char16_t& c : extended)
                if (c == u'%')
                    c = FormatSettings.DecimalSeparator;
        }
        hint += u"^p^p" + extended;
    }
    TDoc* active = CommandHooks().ActiveDoc();
    if ((id == cmSaveDocument || id == cmSaveAllDocuments) && active && active->IsDaridoZoda) {
        const TLoadSaveOptions* ls = LiveOptions().LoadSave;
        const int32_t minutes = ls ? ls->AutoSave : 0;
        if (minutes)
            hint += u"^p^p" + Format(u"The Darido Zoda is automatically saved to file every %d minute(s) and on "
                                     u"Scrivora close. To change the Darido Zoda autosave interval, adjust the "
                                     u"\"Safeguard every NN minutes\" option on the \"Load/Save\" tab of the \"Tools | "
                                     u"Options...\" dialog.",
                                     {minutes});
        else
            hint += u"^p^pThe Darido Zoda is automatically saved to file on Scrivora close. If you enable the "
                    u"\"Safeguard every NN minutes\" option on the \"Load/Save\" tab of the \"Tools | Options...\" "
                    u"dialog, Scrivora would also automatically save the Rurida Vira to file at specified time "
                    u"interval.";
    }
    const bool enabled = IsCommandEnabled(id);
    if (enabled)
        AddFormatSentences(hint, id, GetCommandTargetDoc());
    else if (!(CommandHooks().CustomizingToolbars()))
        if (const std::u16string reason = GetUnavailableReasonText(); !reason.empty())
            hint += u"^p^p^D" + Format(u"This command is currently unavailable because %s.", {reason}) + u"^A";
    if (helpContext)
        hint += u"^p^pPress ^bF1^d for more details.";
    return hint;
}
