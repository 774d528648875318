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
    return InList(id, {9000, 9020, 9040, 9100, 9120, 9170, 9180, 9200, 9220, 9235, 9260, 9285, 9300, 9310,
                       209050}) ||
           (id >= 9080 && id <= 9083) || (id >= 9270 && id <= 9274) || (id >= 9320 && id <= 9322);
}

bool IsFontHintCommand(int32_t id)
{
    return InList(id, {12000, 12040, 12120, 12140, 12150, 12180, 12200, 12210, 12215, 12220, 12240, 12285, 12320,
                       12340, 12360, 12380, 12400, 212100, 212200}) ||
           (id >= 12160 && id <= 12171);
}

// Paragraph property of a command and its mixed-selection sentence; -1 none.
int ParagraphPropOf(int32_t id, const char16_t*& mixed)
{
    if (id >= 9080 && id <= 9083) {
        mixed = u"The selected text contains paragraphs with different align.";
        return ppAlign;
    }
    switch (id) {
    case 9180: case 9200: case 9220:
        mixed = u"The selected text contains paragraphs with different line spacing.";
        return ppLineSpacing;
    case 9270:
        mixed = u"The selected text contains both \"keep with next\" and not \"keep with next\" paragraphs.";
        return ppKeepNext;
    case 9271:
        mixed = u"The selected text contains both \"keep lines together\" and not \"keep lines together\" paragraphs.";
        return ppKeepTogether;
    case 9272:
        mixed = u"The selected text contains both \"page break before\" and not \"page break before\" paragraphs.";
        return ppPageBreakBefore;
    case 9273:
        mixed = u"The selected text contains a mix of paragraphs with and without \"widow/orphan control\".";
        return ppWidowControl;
    case 9274:
        mixed = u"The selected text contains a mix of paragraphs with and without \"don't add space between "
                u"paragraphs of the same style\".";
        return ppContextualSpacing;
    case 9320: case 9321: case 9322:
        mixed = u"The selected text contains paragraphs with different bullet and/or numbering formatting.";
        return ppList;
    case 209050:
        mixed = u"The selected text contains paragraphs associated with different styles.";
        return ppStyle;
    default:
        return -1;
    }
}

int CharacterPropOf(int32_t id, const char16_t*& mixed)
{
    switch (id) {
    case 12120: mixed = u"The selected text contains both bold and non-bold fragments."; return cpBold;
    case 12140: mixed = u"The current selection contains both italic and non-italic fragments."; return cpItalic;
    case 12170: mixed = u"The selected text contains both stroke and non-stroke fragments."; return cpStrike;
    case 12171:
        mixed = u"The selected text contains both double-stroke and non-double-stroke fragments.";
        return cpDoubleStrike;
    case 12180: case 12200:
        mixed = u"The selected text contains both sub-/superscripted and non-sub-/superscripted fragments.";
        return cpVertScript;
    case 12210:
        mixed = u"The selected text contains both \"small caps\" and non-\"small caps\" fragments.";
        return cpSmallCaps;
    case 12215:
        mixed = u"The selected text contains both \"all caps\" and non-\"all caps\" fragments.";
        return cpAllCaps;
    case 12285: mixed = u"The selected text contains both shadow and non-shadow fragments."; return cpShadow;
    case 212100: mixed = u"The selected text contains fragments formatted with different fonts."; return cpFont;
    case 212200:
        mixed = u"The selected text contains fragments formatted with different font sizes.";
        return cpSize;
    default:
        break;
    }
    if (id >= 12160 && id <= 12169) {
        // Only the plain Underline command speaks of mixed underlines; the
        // brush sentence covers every underline kind.
        mixed = id == 12160 ? u"The selected text contains fragments with different underline formatting." : nullptr;
        return cpUnderline;
    }
    return -1;
}

bool FormatWithoutSelection()
{
    const TEditOptions* edit = LiveOptions().Edit;
    return edit && (edit->Flags & 0x80);
}

void AddSentence(std::u16string& hint, std::u16string_view sentence)
{
    hint += u"^p^p";
    hint += sentence;
}

void AddColorToolSentences(std::u16string& hint, int32_t id, TDoc* doc)
{
    const bool highlight = id == 704;
    if (MouseToolMode == mtFormatBrush) {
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
    if (MouseToolMode == (highlight ? mtHighlight : mtFontColor)) {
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
    const bool brush = MouseToolMode == mtFormatBrush && IsFormatBrushCommand(id);
    const bool selection = doc && HasSelection(*doc);
    if (id == 702) {
        if (MouseToolMode != mtFormatBrush)
            AddSentence(hint, FromAscii(UnavailabilityReasons[selection ? 1 : 0]));
        return;
    }
    if (id == 704 || id == 705) {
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
    } else if (id == 16190) {
        if (GetCommandState(16190) == csMixed)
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
        if (id == 212200) {
            for (char16_t& c : extended)
                if (c == u'%')
                    c = FormatSettings.DecimalSeparator;
        }
        hint += u"^p^p" + extended;
    }
    TDoc* active = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
    if ((id == 180 || id == 220) && active && active->IsDaridoZoda) {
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
    else if (!(CommandHooks().CustomizingToolbars && CommandHooks().CustomizingToolbars()))
        if (const std::u16string reason = GetUnavailableReasonText(); !reason.empty())
            hint += u"^p^p^D" + Format(u"This command is currently unavailable because %s.", {reason}) + u"^A";
    if (helpContext)
        hint += u"^p^pPress ^bF1^d for more details.";
    return hint;
}
