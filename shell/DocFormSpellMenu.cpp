// The spelling pop-up: built from its menu resource each time, with the
// suggestions, dictionaries and languages of the word made at run time.
#include "shell/DocFormSpellMenu.h"

#include <algorithm>
#include <memory>

#include "commands/Command.h"
#include "commands/FontBand.h"
#include "commands/Menus.h"
#include "commands/Validators.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "foundation/Folders.h"
#include "foundation/Languages.h"
#include "foundation/MenuRes.h"
#include "foundation/Utils.h"
#include "layout/Caret.h"
#include "layout/PaintLine.h"
#include "layout/ScrollSelected.h"
#include "platform/Window.h"
#include "platform/vcl/Menus.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckRun.h"
#include "resources/CommandIds.h"
#include "shell/DocForm.h"
#include "shell/DocFormMouseInternal.h"

namespace {

constexpr int32_t SuggestionsAnchor = 812, AutocorrectAnchor = 818, LanguagesAnchor = 820;
constexpr size_t RecentLanguagesShown = 6;

// Searches depth first and returns the first match, looking into an item's sub-menu before going
// on to its next sibling. The parent itself is not tested.
TMenuItem* FindTag(TMenuItem* parent, int32_t tag)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (int32_t(item->Tag) == tag)
            return item;
        if (TMenuItem* inner = FindTag(item, tag))
            return inner;
    }
    return nullptr;
}

// The item is created without an owner, so the caller has to put it into a menu.
TMenuItem* NewItem(const std::u16string& caption, int32_t tag = 0)
{
    auto* item = new TMenuItem(nullptr);
    item->Caption = caption;
    item->Tag = tag;
    return item;
}

// Inserts an item before the anchor, in the anchor's level.
void InsertBefore(TMenuItem* anchor, TMenuItem* item)
{
    TMenuItem* level = anchor->Parent();
    // The anchor's index is looked up anew each time, so several items inserted before one anchor
    // keep the order in which they were inserted.
    level->Insert(level->IndexOf(anchor), item);
}

// The word the pop-up was built for is found again at the caret when an
// item is chosen: the commands it runs read the same state.
TSpellcheckManager* CaretWordState(TDoc*& doc)
{
    // The document is handed back through the parameter and may be null. Callers must test the
    // returned manager before they touch either.
    doc = GetCommandTargetDoc();
    if (!doc)
        return nullptr;
    TSpellcheckManager& m = GetSpellcheckManager();
    m.CheckWordAtCaret(*doc);
    return m.CaretWord.Span.Length > 0 ? &m : nullptr;
}

void SelectCaretWord(TDoc& doc, const TWordSpan& w)
{
    // The same paragraph is given for both ends, as a word span lies within one paragraph.
    SetSelection(doc, w.Par, w.Offset, 0, w.Offset + w.Length, w.Par);
}

void ReplaceBySuggestion(const std::string& suggestion)
{
    TDoc* doc = nullptr;
    TSpellcheckManager* m = CaretWordState(doc);
    if (!m || !m->CaretSpellchecker)
        return;
    SelectCaretWord(*doc, m->CaretWord.Span);
    ReplaceWithSuggestion(*doc, suggestion);
}

void SetWordLanguage(int32_t language)
{
    TDoc* doc = nullptr;
    TSpellcheckManager* m = CaretWordState(doc);
    if (!m)
        return;
    // The caret is saved because selecting the word moves the selection. It is put back afterwards
    // with the selection cancelled, so the user's place in the text is kept.
    const TDocPos caret = doc->Caret;
    SelectCaretWord(*doc, m->CaretWord.Span);
    // Only this one bit is saved and put back. Other state flags that change during ApplyLanguage
    // keep their new values, and a bit that was already set before stays set.
    const uint32_t held = GetCommandManager()->StateFlags & csfFromPopupMenu;
    GetCommandManager()->StateFlags |= csfFromPopupMenu;
    ApplyLanguage(*doc, language);
    GetCommandManager()->StateFlags = (GetCommandManager()->StateFlags & ~uint32_t(csfFromPopupMenu)) | held;
    SetCaretPos(*doc, caret, cpfCancelSelection);
    GetLangManager().AddToHistory(language);
}

// With more than one user dictionary, Add to Dictionary and Edit Dictionary
// become sub-menus naming each; else the editor's item says it opens a dialog.
void AddDictionaryChoices(TMenuItem* root, TSpellchecker* sc)
{
    // Both items are looked up by their command before the loop sets those tags to 0; afterwards
    // FindTag could no longer find them that way.
    TMenuItem* add = FindTag(root, cmAddToSpellcheckDictionary);
    TMenuItem* edit = FindTag(root, cmEditDictionary);
    if (!sc || sc->Editable.size() < 2) {
        if (edit)
            edit->Caption += u"...";
        return;
    }
    for (TMenuItem* parent : {add, edit}) {
        if (!parent)
            continue;
        // The command is read before the tag is cleared, since the enabled state and the choice of
        // handler below depend on it.
        const int32_t command = int32_t(parent->Tag);
        // The sub-menu's own item runs nothing; its entries run the command.
        parent->Tag = 0;
        parent->Enabled = IsCommandEnabled(command);
        for (size_t i = 0; i < sc->Editable.size(); ++i) {
            const std::u16string path = sc->Editable[i].Path;
            const size_t slash = path.find_last_of(u'/');
            std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
            // Only the last extension is cut, and a name that merely starts with a dot stays
            // whole: "my.words.dic" becomes "my.words", ".dic" remains ".dic".
            if (const size_t dot = name.find_last_of(u'.'); dot != std::u16string::npos && dot > 0)
                name.resize(dot);
            // An ampersand in a file name would otherwise be taken as the mark of a shortcut
            // letter.
            TMenuItem* item = NewItem(EscapeAmpersands(name));
            item->Enabled = parent->Enabled;
            // The entry captures the dictionary's position in Editable, not its path, so the list
            // must keep its order while the pop-up is open.
            const int32_t index = int32_t(i);
            if (command == cmAddToSpellcheckDictionary)
                item->OnClick = [index](TObject*) { AddWordToDictionaryItem(index); };
            else
                item->OnClick = [index](TObject*) { EditDictionaryItem(index); };
            parent->Add(item);
        }
    }
}

void AddSuggestions(TMenuItem* root, TSpellcheckManager& m)
{
    TMenuItem* replace = FindTag(root, SuggestionsAnchor);
    TMenuItem* pair = FindTag(root, AutocorrectAnchor);
    if (!m.CaretSpellchecker)
        return;
    for (size_t i = 0; i < m.Suggestions.size(); ++i) {
        const std::string& s = m.Suggestions[i];
        const std::u16string caption = EscapeAmpersands(m.CaretSpellchecker->AnsiToWide(s));
        if (replace) {
            TMenuItem* item = NewItem(caption);
            // The text is captured by value: choosing the item checks the word at the caret again,
            // so the handler must not depend on the manager's present list of suggestions.
            item->OnClick = [s](TObject*) { ReplaceBySuggestion(s); };
            InsertBefore(replace, item);
        }
        if (pair) {
            TMenuItem* item = NewItem(caption);
            // The pair goes into AutoCorrect and the word is replaced.
            const int32_t tag = -int32_t(i) - 1;
            item->OnClick = [tag](TObject*) { AutoCorrectSuggestionItem(tag); };
            InsertBefore(pair, item);
        }
    }
}

void AddLanguages(TMenuItem* root, int32_t wordLanguage)
{
    TMenuItem* anchor = FindTag(root, LanguagesAnchor);
    if (!anchor)
        return;
    const std::vector<int32_t>& history = GetLangManager().History;
    std::vector<int32_t> shown(history.begin(), history.begin() + std::min(history.size(), RecentLanguagesShown));
    // The word's own language is added when it is not among the recent ones, so at most seven
    // entries appear and one of them is always checked.
    if (std::find(shown.begin(), shown.end(), wordLanguage) == shown.end())
        shown.push_back(wordLanguage);
    for (int32_t language : shown) {
        TMenuItem* item = NewItem(EscapeAmpersands(GetLanguageName(language)));
        item->Checked = language == wordLanguage;
        item->OnClick = [language](TObject*) { SetWordLanguage(language); };
        InsertBefore(anchor, item);
    }
}

void AddClipboardCommands(TMenuItem* root)
{
    static const std::pair<const char16_t*, int32_t> commands[] = {
        {u"Cu&t", cmCut}, {u"&Copy", cmCopy}, {u"&Paste", cmPaste}, {u"&Delete", cmDelete}};
    root->Add(NewItem(u"-"));
    // These items carry only a command id and no handler. They have to be in the menu before
    // BuildSpellingPopup binds and updates it.
    for (const auto& [caption, id] : commands)
        root->Add(NewItem(caption, id));
}

const char* SpellingMenuName(const TSpellcheckManager& m)
{
    // The order of the tests matters: a doubled word gets its own menu even if there is also no
    // spell checker or no suggestion.
    if (m.Doubled)
        return "DBLDWRD";
    if (m.NoSpellchecker)
        return "NOSPELLCHECKER";
    return m.Suggestions.empty() ? "MSPLTWRD_NOSUGG" : "MSPLTWRD";
}

} // namespace

bool CaretOnMisspelling(TDocForm& f)
{
    TDoc& doc = *f.Doc;
    if (!SpellcheckAsYouTypeOn() || !LinePaintOptions.UnderlineMisspellings)
        return false;
    const TCompoundFragment& sel = SelectionOf(doc);
    TDocRange bounds{};
    sel.GetBounds(bounds);
    // A selection of several ranges or paragraphs can never be a single word, so it is turned down
    // before the word at the caret is looked up.
    if (sel.Count() > 1 || bounds.Start.Par != bounds.End.Par)
        return false;
    TSpellcheckManager& m = GetSpellcheckManager();
    m.CheckWordAtCaret(doc);
    const TWordSpan& w = m.CaretWord.Span;
    if (!(m.Misspelled || m.NoSpellchecker) || m.CaretLanguage == NoLanguage || w.Length <= 0)
        return false;
    if (!HasSelection(doc))
        return w.Par == doc.Caret.Par && doc.Caret.Offset >= w.Offset && doc.Caret.Offset <= w.Offset + w.Length;
    // A selection counts when it is the word itself.
    return bounds.Start.Par == w.Par && bounds.Start.Offset == w.Offset && bounds.End.Offset == w.Offset + w.Length;
}

TPopupMenu* BuildSpellingPopup(TDoc& doc, uint16_t sections)
{
    // Reads the caret-word state as it stands and does not refresh it, so CheckWordAtCaret must
    // have run for this document beforehand.
    TSpellcheckManager& m = GetSpellcheckManager();
    auto popup = std::make_unique<TPopupMenu>(nullptr);
    LoadMenuResource(popup.get(), SpellingMenuName(m));
    TMenuItem* root = popup->Items();
    AddDictionaryChoices(root, m.CaretSpellchecker);
    // Repetition is the problem of a doubled word, not its spelling, so it gets neither
    // suggestions nor languages. Without a spell checker only the languages are offered.
    if (!m.Doubled) {
        if (!m.NoSpellchecker)
            AddSuggestions(root, m);
        AddLanguages(root, m.CaretLanguage);
    }
    if (HasSelection(doc))
        AddClipboardCommands(root);
    TPopupMenu section(nullptr);
    AppendSectionMenus(*section.Items(), ComposeSpellingSections(sections));
    if (section.Items()->Count() > 0) {
        root->Add(NewItem(u"-"));
        // Each item is detached before it joins the new menu, so it never has two parents and does
        // not go away with the local section menu. Index 0 is right each time because the rest
        // move up.
        while (section.Items()->Count() > 0) {
            TMenuItem* item = section.Items()->Items(0);
            section.Items()->Remove(item);
            root->Add(item);
        }
    }
    // Binding and updating come after the last item is added, so that they reach the items made at
    // run time too. Separators are thinned out last, when the content is settled.
    BindMenu(popup.get());
    UpdateMenu(popup.get());
    RemoveRedundantSeparators(root);
    return popup.release();
}

void ShowTextContextMenu(TDocForm& f, uint16_t sections)
{
    TDoc& doc = *f.Doc;
    TSpellcheckManager& m = GetSpellcheckManager();
    std::unique_ptr<TPopupMenu> popup(BuildSpellingPopup(doc, sections));
    if (!HasSelection(doc))
        f.ShowCaretNow();
    // Under the word's line: 1 pixel right of and below the caret at its start.
    const TWordSpan& w = m.CaretWord.Span;
    TIntRect start{}, end{};
    TDocPos a, b;
    SetDocPos(w.Par, w.Offset, a);
    SetDocPos(w.Par, w.Offset + w.Length, b);
    // If the word's start has no place on screen, the pop-up opens near the window's top left
    // corner and no band is excluded.
    POINT at{0, 0};
    if (GetCaretPixelRect(doc, a, start)) {
        at = f.DocToClient(POINT{start.Left, start.Bottom});
        // The end of the word is measured separately because a word may be broken over two lines.
        // With a start line from 100 to 120 and an end line down to 140, the excluded band runs
        // from 100 to 140.
        if (!GetCaretPixelRect(doc, b, end))
            end = start;
        POINT top = f.DocToClient(POINT{0, start.Top}), bottom = f.DocToClient(POINT{end.Left, end.Bottom});
        ClientToScreen(f.Handle(), &top);
        ClientToScreen(f.Handle(), &bottom);
        popup->ExcludeTop = top.y;
        popup->ExcludeBottom = bottom.y;
    }
    ClientToScreen(f.Handle(), &at);
    if (!m.Suggestions.empty() && !m.Doubled && !m.NoSpellchecker)
        popup->HighlightFirst = true;
    popup->Popup(at.x + 1, at.y + 1);
}

void InstallSpellingPopup()
{
    ProofingServices.ShowSpellingPopup = [](TDoc& doc) {
        TDocForm* f = FormOf(&doc);
        // A document without a form, or a form whose window does not exist yet, has nowhere to
        // show a pop-up.
        if (!f || !f->HandleAllocated())
            return;
        // The clipboard section is masked out because BuildSpellingPopup adds its own clipboard
        // commands when there is a selection.
        ShowTextContextMenu(*f, CollectContextSections(*f, 255) & uint16_t(~csClipboard));
    };
}
