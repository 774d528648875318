/*
 * Checks typed bookmark and clip names, and carries out clicks on pop-up items. A check tests its
 * rules in turn and stops at the first that fails, so an attempt brings up one message. The click
 * handlers get just a tag and look up the target document or the spell checker's caret word at the
 * moment of the click. EditDictionaryItem leaves its word in a static string that
 * RememberedMisspelling reads.
 */
#include "commands/Validators.h"

#include <algorithm>

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "editing/Bookmarks.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "platform/CharType.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "document/Selection.h"
#include "proofing/AutoCorrect.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckRun.h"

namespace {

// Counted in UTF-16 units: 128 pass, 129 are refused.
constexpr size_t MaxClipNameLength = 128;
const char16_t* const BlankMessage = u"This value cannot be blank.";

void Refuse(const std::u16string& text)
{
    AskMessageBox(zrv::platform::Utf16ToUtf8(text), mkWarning, mbOK);
}

bool IsBookmarkNameChar(char16_t c)
{
    return c == u'_' || IsCharAlphaNumericW(c);
}

// The file-name character class: what no file name may hold.
bool IsFileNameChar(char16_t c)
{
    return c >= 32 && std::u16string_view(u"\"*/:<>?\\|").find(c) == std::u16string_view::npos;
}

} // namespace

bool CheckNewBookmarkName(TDoc& doc, const std::u16string& name)
{
    if (name.empty()) {
        Refuse(BlankMessage);
        return false;
    }
    if (IsReservedBookmarkName(name)) {
        Refuse(Format(u"\"%s\" is a reserved bookmark name. Please choose another name.", {name}));
        return false;
    }
    // name[0] can be read because an empty name has already been refused. "a1" passes, "1a" fails
    // on its first character and "a b" on the blank.
    if ((name[0] >= u'0' && name[0] <= u'9') || !std::all_of(name.begin(), name.end(), IsBookmarkNameChar)) {
        Refuse(u"A bookmark name can contain only letters, digits, and underscores, and cannot begin with a digit.");
        return false;
    }
    TField* existing = FindBookmark(doc, name);
    if (!existing)
        return true;
    // Shown before the question, so the user sees which bookmark is meant. Nothing is deleted
    // here: Yes only returns true, and the deletion is left to the caller.
    BandHooks().ShowBookmark(doc, *existing);
    return AskMessageBox(zrv::platform::Utf16ToUtf8(
                             Format(u"Bookmark \"%s\" already exists.\rWould you like to delete the existing bookmark "
                                    u"\"%0:s\" first?",
                                    {name})),
                         mkConfirmation, mbYes | mbNo) == mrYes;
}

bool CheckClipName(const std::u16string& name, const std::u16string& clipPath)
{
    if (name.empty()) {
        Refuse(BlankMessage);
        return false;
    }
    if (name.size() > MaxClipNameLength) {
        Refuse(u"The clip name is too long.");
        return false;
    }
    if (auto bad = std::find_if_not(name.begin(), name.end(), IsFileNameChar); bad != name.end()) {
        Refuse(Format(u"The clip name contains invalid character: \"%s\"", {std::u16string(1, *bad)}));
        return false;
    }
    const std::u16string target = FolderOfPath(clipPath) + name + ExtensionOf(clipPath);
    // An unchanged name rebuilds clipPath itself, whose file exists, so that case has to pass
    // before the existence test.
    if (target != clipPath && FileExists(target)) {
        Refuse(Format(u"A clip with same name (\"%s\") is already present in the current clip folder. Please choose "
                      u"a different name.",
                      {name}));
        return false;
    }
    return true;
}

void GoToBookmarkItem(int32_t tag)
{
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return;
    const std::vector<TBookmarkName>& names = GetBookmarkNames(*doc);
    // The list is fetched at click time and may have changed since the tag was given, so an index
    // outside it is ignored.
    if (tag >= 0 && size_t(tag) < names.size())
        GoToBookmark(*doc, std::u16string(names[size_t(tag)].Name), false);
}

namespace {

std::string& Remembered()
{
    static std::string word;
    return word;
}

} // namespace

void AddWordToDictionaryItem(int32_t tag)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    if (m.CaretSpellchecker && !m.CaretText.empty())
        m.CaretSpellchecker->AddWordToDictionary(m.CaretText, tag);
}

void EditDictionaryItem(int32_t tag)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    // Stored before the editor opens, so the word can already be read while EditDictionary runs.
    // It is replaced even when there is no spell checker, and may then be empty.
    Remembered() = m.CaretText;
    if (m.CaretSpellchecker)
        m.CaretSpellchecker->EditDictionary(tag);
}

const std::string& RememberedMisspelling() { return Remembered(); }

void ApplyAutoCorrectSuggestion(TDoc& doc, int32_t index)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    TSpellchecker* sc = m.CaretSpellchecker;
    const TWordSpan span = m.CaretWord.Span;
    if (!sc || m.CaretText.empty() || span.Length <= 0 || index < 0 || size_t(index) >= m.Suggestions.size())
        return;
    const std::string suggestion = m.Suggestions[size_t(index)];
    GetAutocorrectManager().GetLangOptions(sc->Language).AddReplacement(sc->AnsiToWide(m.CaretText),
                                                                        sc->AnsiToWide(suggestion));
    // ReplaceWithSuggestion is given no position, so the word is selected first: offset 4 and
    // length 5 select 4 to 9 in one paragraph.
    SetSelection(doc, span.Par, span.Offset, 0, span.Offset + span.Length, span.Par);
    SelectionChanged(doc);
    ReplaceWithSuggestion(doc, suggestion);
}

void AutoCorrectSuggestionItem(int32_t tag)
{
    // Tag -1 gives index 0 and -3 gives 2; a tag of 0 or more gives a negative index, which is
    // ignored.
    if (TDoc* doc = GetCommandTargetDoc())
        ApplyAutoCorrectSuggestion(*doc, -tag - 1);
}
