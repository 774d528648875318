/*
 * Runs hyphenation and the thesaurus on a document and connects them, together with the
 * overused-words command and the proofing notices, to the application. InstallProofingTools
 * registers routines that fetch the target document when a command runs and do nothing if there is
 * none. The thesaurus path finds a word range, reads its text, lets the user choose a replacement,
 * fits that to the original's case and apostrophes, and types it over the selected range.
 */
#include "commands/ProofingTools.h"
#include "commands/CompletionCommands.h"

#include "commands/Command.h"
#include "resources/CommandIds.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/UndoRecords.h"
#include "editing/Hyphenate.h"
#include "editing/InsertOps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "foundation/Memory.h"
#include "platform/LocaleInfo.h"
#include "proofing/Hyphenation.h"
#include "proofing/Languages.h"
#include "proofing/OverusedWords.h"
#include "proofing/ProofingData.h"
#include "proofing/Spellcheck.h"
#include "proofing/Thesaurus.h"
#include "services/app/Notif.h"
#include "platform/Unicode.h"

#include <cwctype>

int32_t SelectionLanguage(TDoc& doc)
{
    // PropUndefined means the selection has no single language, so the text at its start decides.
    const int32_t language = doc.CurCharFormat[cpLanguage];
    if (language != PropUndefined)
        return language;
    const TDocPos start = GetSelStartOrCaret(doc);
    return GetLanguageAt(doc, start.Par, start.Offset);
}

void HyphenationCommand(TDoc& doc)
{
    THyphenationOptions options;
    GetHyphenationOptions(doc, options);
    // Result 0 stores the edited options and 2 goes on to manual hyphenation with them; with other
    // results the edits in the local copy are dropped.
    switch (ShowHyphenationOptions(options, SelectionLanguage(doc))) {
    case 0: SetHyphenationOptions(doc, options); break;
    case 2: HyphenateManually(doc, options); break;
    default: break;
    }
}

namespace {

constexpr uint8_t onThesaurus = 60;
// Exclusive limit: lengths 1 to 63 are accepted, 64 is not.
constexpr int32_t kMaxLookup = 64;

bool IsWordChar(char16_t c)
{
    return std::iswalnum(wint_t(c)) || IsApostropheChar(c);
}

}

bool ThesaurusWordRange(TDoc& doc, TDocPiece& piece)
{
    if (HasSelection(doc)) {
        TCompoundFragment& sel = SelectionOf(doc);
        TDocRange r;
        if (sel.Count() == 1) {
            sel.GetBounds(r);
        } else {
            // From a popup menu: the range of the click, which holds the caret.
            const int at = (GetCommandManager()->StateFlags & csfFromPopupMenu) ? sel.IndexOfContainingRange({doc.Caret, doc.Caret}) : -1;
            // With several ranges selected there is no single word to look up, unless a popup
            // menu's click falls inside one of them.
            if (at < 0)
                return false;
            r = sel.GetRange(at);
        }
        if (r.Start.Par != r.End.Par)
            return false;
        piece = {r.Start.Par, r.Start.Offset, r.End.Offset - r.Start.Offset};
        if (piece.Length <= 0 || piece.Length >= kMaxLookup)
            return false;
        // The whole paragraph is read, so the piece's offsets index the text directly and the
        // characters just outside it can be tested.
        const std::u16string text = GetPieceText(&doc, {piece.Par, 0, doc.GetParLength(piece.Par)}, 0);
        const size_t a = size_t(piece.Offset), b = size_t(piece.Offset + piece.Length);
        // An edge is a word boundary at the paragraph's end or where at least one neighbouring
        // character is not a word character. Selecting "cat" in "cats" gives b = 3, with "t"
        // before it and "s" after it, so it is refused; in "cat nap" it passes.
        return (a == 0 || !IsWordChar(text[a - 1]) || !IsWordChar(text[a])) &&
               (b >= text.size() || !IsWordChar(text[b]) || !IsWordChar(text[b - 1]));
    }
    const int32_t language = SelectionLanguage(doc);
    TWordSpan span{0, 0, 0};
    int32_t baseStart = 0, baseEnd = 0;
    // The spelling checker's idea of a word comes first; the general word search is used when it
    // finds none or an empty one.
    if (FindProofingWord(GetSpellcheckManager(), doc, doc.Caret, language, span, baseStart, baseEnd) &&
        span.Length > 0) {
        piece = {span.Par, span.Offset, span.Length};
    } else {
        piece = GetWordAt(doc, doc.Caret);
    }
    return piece.Length > 0 && piece.Length < kMaxLookup;
}

void ThesaurusCommand(TDoc& doc)
{
    TDocPiece piece;
    if (!ThesaurusWordRange(doc, piece))
        return;
    std::u16string word = GetPieceText(&doc, piece, 0);
    // The lookup uses plain apostrophes. The first one found in the word is remembered and put
    // back into the result below.
    char16_t apostrophe = u'\'';
    bool seen = false;
    for (char16_t& c : word)
        if (IsApostropheChar(c)) {
            if (!seen)
                apostrophe = c;
            seen = true;
            c = u'\'';
        }
    const int32_t language = GetLanguageAt(doc, piece.Par, piece.Offset);
    std::u16string result = ShowThesaurus(word, language);
    if (result.empty())
        return;
    const uint32_t lang = uint32_t(language);
    const std::u16string upper = LanguageUpperCase(lang, word);
    const bool hasLetters = upper != LanguageLowerCase(lang, word);
    // "WORD" makes the whole result upper case, "Word" only its first letter. A single letter such
    // as "A" goes to the second branch, and hasLetters excludes text like "123", which has no
    // case.
    if (hasLetters && word == upper && word.size() > 1) {
        result = LanguageUpperCase(lang, result);
    } else if (!word.empty() && word.substr(0, 1) == upper.substr(0, 1) &&
               word.substr(0, 1) != LanguageLowerCase(lang, word.substr(0, 1))) {
        result = LanguageUpperCase(lang, result.substr(0, 1)) + result.substr(1);
    }
    for (char16_t& c : result)
        if (c == u'\'')
            c = apostrophe;
    // The range is selected first so that the typed text replaces it.
    SetSelection(doc, piece.Par, piece.Offset, 0, piece.Offset + piece.Length, piece.Par);
    TMemory text;
    text.SetWideText(result);
    doc.NameOverride = onThesaurus;
    PerformOperation(&doc, TOpTypeText{.Text = &text});
    // The override must be cleared again, or later operations would carry the thesaurus name.
    doc.NameOverride = NoNameOverride;
}

void InstallProofingTools()
{
    ProofingNoticeServices.PostNotification = [](uint8_t kind, const std::u16string& text) {
        // Kinds of notice that are not to be shown are dropped before the text is converted to
        // UTF-8.
        if (CanShowKind(kind, NotificationOptMsg(kind)))
            CreateNotification(kind, zrv::platform::Utf16ToUtf8(text));
    };
    ProofingNoticeServices.RemoveNotifications = [](int32_t language) {
        RemoveNotifications(nkProofingModule, language);
    };
    InstallCompletionCommands();
    InstallAutocorrectOptions();
    RegisterCommandRoutine(cmThesaurus, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            ThesaurusCommand(*doc);
    });
    RegisterCommandRoutine(cmOverusedWords, [](int32_t) { ShowOverusedWords(); });
    RegisterCommandRoutine(cmHyphenation, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            HyphenationCommand(*doc);
    });
}
