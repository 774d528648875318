// The spell-check manager: the spell checkers of the spell-check folder,
// found per language and loaded on demand, and the word at the caret.
#include <algorithm>
#include <filesystem>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Navigation.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "foundation/CharClasses.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Utils.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "proofing/SpellBackground.h"
#include "proofing/ProofingSession.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckFrm.h"
#include "proofing/SpellcheckInternal.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// An empty path stays empty, since a lone slash would name the root folder.
std::u16string WithSlash(std::u16string s)
{
    if (!s.empty() && s.back() != u'/')
        s += u'/';
    return s;
}

constexpr char kWrittenKey[] = "SpellcheckSystemDictionaries";

// The settings value that records which settings files were written for
// the system's dictionaries ("||"-joined file names).
std::vector<std::string> WrittenRecord()
{
    // Without a settings storage the record reads as empty, and WriteWrittenRecord likewise does
    // nothing.
    TOptionsHolder* h = GetOptionsHolder();
    TSettingsStorage* s = h ? h->GetStorage() : nullptr;
    if (!s)
        return {};
    s->SelectKey("General");
    return SplitBarList(s->ReadString(kWrittenKey, ""));
}

void WriteWrittenRecord(const std::vector<std::string>& names)
{
    TOptionsHolder* h = GetOptionsHolder();
    TSettingsStorage* s = h ? h->GetStorage() : nullptr;
    if (!s)
        return;
    s->SelectKey("General");
    s->WriteString(kWrittenKey, JoinBarList(names));
}

}

// The folder set by SetSpellcheckFolder wins over the program's. Both forms end in a slash,
// because callers append file names directly.
std::u16string SpellcheckFolder()
{
    const std::u16string& own = ProofingSession.DictionaryFolders.Own;
    return own.empty() ? WithSlash(GetProgramFolder(pfSpellcheck)) : own;
}

void SetSpellcheckFolder(const std::u16string& folder)
{
    // An empty folder is stored as such, which makes SpellcheckFolder fall back to the program
    // folder.
    ProofingSession.DictionaryFolders.Own = folder.empty() ? folder : WithSlash(folder);
}

std::u16string SystemDictionaryFolder()
{
    return ProofingSession.DictionaryFolders.System;
}

void SetSystemDictionaryFolder(const std::u16string& folder)
{
    ProofingSession.DictionaryFolders.System = WithSlash(folder);
}

TSpellcheckManager& GetSpellcheckManager()
{
    if (!ProofingSession.Spellcheck) {
        // The manager is stored before it loads, so a call to this function during loading gets
        // the same object and does not build a second one.
        ProofingSession.Spellcheck = std::make_unique<TSpellcheckManager>();
        ProofingSession.Spellcheck->LoadSpellcheckers();
    }
    return *ProofingSession.Spellcheck;
}

// For callers that must not cause the manager to be built and its files read. The result is null
// until GetSpellcheckManager has run, and again after FreeSpellcheckObjects.
TSpellcheckManager* SpellcheckManagerIfAny()
{
    return ProofingSession.Spellcheck.get();
}

void FreeSpellcheckObjects()
{
    FreeSpellcheckDialog();
    // The spell checkers write their files and release their lexicons
    // while the manager (and its registry) can still be reached.
    if (ProofingSession.Spellcheck)
        ProofingSession.Spellcheck->Spellcheckers.clear();
    // reset sets the pointer to null before the destructor runs. A spell checker still alive by
    // then would find no manager, which is why the list is emptied first.
    ProofingSession.Spellcheck.reset();
}

TSpellcheckManager::TSpellcheckManager()
{
    // Case checking is forced on whatever the stored flags say. ReloadLexicons combines them in
    // the same way, so the two must stay in step.
    if (const TGeneralOptions* g = LiveOptions().General)
        Options = uint16_t(g->SCFlags | soCaseCheck);
}

TSpellcheckManager::~TSpellcheckManager()
{
    // The spell checkers point into lexicons held by Registry, so they go first, and what the
    // registry still holds is deleted afterwards.
    Spellcheckers.clear();
    for (auto& [path, lex] : Registry)
        delete lex;
}

namespace {

// One settings file per dictionary of the system folder whose language is
// a proofing language that has none yet; once written it is recorded, so
// that one the user removed is not written again.
void WriteSystemDictionarySettings(const std::u16string& folder, const std::vector<int32_t>& present)
{
    std::error_code ec;
    const std::filesystem::path sys(Utf16ToUtf8(SystemDictionaryFolder()));
    // An unset folder gives an empty path, which is no directory, so nothing is written then.
    if (!std::filesystem::is_directory(sys, ec))
        return;
    std::vector<std::string> dics;
    for (const auto& e : std::filesystem::directory_iterator(sys, ec))
        if (e.path().extension() == ".dic")
            dics.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting settles which file wins when two dictionaries lead
    // to the same language id: the first by name.
    std::sort(dics.begin(), dics.end());
    std::vector<std::string> written = WrittenRecord();
    std::vector<int32_t> have = present;
    bool changed = false;
    for (const std::string& dic : dics) {
        const std::string locale = dic.substr(0, dic.size() - 4);
        if (std::find(written.begin(), written.end(), dic) != written.end())
            continue;
        const int32_t id = int32_t(LanguageIdOfLocale(locale));
        // Skips unknown locales, variants that proof under another language's id, and languages
        // already served. None of these is recorded as written, so they are considered again on
        // the next load.
        if (id == 0 || ProofingLanguageOf(id) != id || std::find(have.begin(), have.end(), id) != have.end())
            continue;
        std::error_code ec2;
        // Hunspell needs the affix file beside the word list: de_DE.dic counts only if de_DE.aff
        // exists too.
        if (!std::filesystem::exists(sys / (locale + ".aff"), ec2))
            continue;
        std::u16string name = GetLanguageDisplayName(uint32_t(id));
        if (name.empty())
            name = Utf8ToUtf16(locale);
        // A slash in a display name would otherwise be taken as a folder separator in the path
        // built below.
        for (char16_t& c : name)
            if (c == u'/' || c == u'\\')
                c = u'-';
        ForceFolders(folder);
        const std::u16string path = folder + name + u".ssc";
        TIniFile ini(path, true, true);
        ini.SelectKey("General");
        ini.WriteInt("Language", id);
        ini.WriteString("Engine", "hunspell");
        ini.SelectKey("Fixed Lexicons");
        ini.WriteInt("Count", 1);
        ini.WriteString("Lexicon1", dic);
        ini.SelectKey("Editable Lexicons");
        ini.WriteInt("Count", 0);
        // A failed save is left out of the record, so it is tried again on the next load.
        if (!ini.Save())
            continue;
        written.push_back(dic);
        // Keeps a second dictionary of the same language from getting a settings file in this same
        // run.
        have.push_back(id);
        changed = true;
    }
    if (changed)
        WriteWrittenRecord(written);
}

// A file that cannot be read gives 0, and LoadSpellcheckers passes over files with that result.
int32_t ReadLanguageOf(const std::u16string& path)
{
    try {
        TIniFile ini(path, true, false);
        ini.SelectKey("General");
        return ini.ReadInt("Language", INT32_MIN, 0, INT32_MAX);
    } catch (...) {
        return 0;
    }
}

}

// Appends one spell checker per usable settings file. The list is not cleared first, so a second
// call on the same manager would add them all again.
void TSpellcheckManager::LoadSpellcheckers()
{
    const std::u16string folder = SpellcheckFolder();
    std::vector<std::u16string> files;
    auto list = [&] {
        files.clear();
        std::error_code ec;
        if (FolderExists(folder))
            FindFilesRecursive(folder, u"*.ssc", files, false);
        // The order matters: GetSpellchecker searches from the end, so of two files for one
        // language the later name is tried first.
        std::sort(files.begin(), files.end());
    };
    list();
    std::vector<int32_t> present;
    for (const auto& f : files)
        present.push_back(ReadLanguageOf(f));
    WriteSystemDictionarySettings(folder, present);
    // Listed again to pick up the settings files just written for the system's dictionaries.
    list();
    for (const auto& f : files) {
        if (f.size() < 4 || f.substr(f.size() - 4) != u".ssc")
            continue;
        if (ReadLanguageOf(f) != 0)
            Spellcheckers.push_back(std::make_unique<TSpellchecker>(f));
    }
}

// Reads settings files as needed but neither activates nor drops a spell checker. True therefore
// means that one is set up for the language, and GetSpellchecker may still return null for it.
bool TSpellcheckManager::HasSpellchecker(int32_t language)
{
    language = ProofingLanguageOf(language);
    for (size_t i = Spellcheckers.size(); i-- > 0;) {
        TSpellchecker& s = *Spellcheckers[i];
        if (!s.SettingsRead)
            s.ReadSettingsFile();
        if (s.SettingsRead && s.Language == language)
            return true;
    }
    return false;
}

// With load false this only looks up, and may return a spell checker that is not active. With load
// true the result is active, and one that cannot be read or started is dropped from the list.
TSpellchecker* TSpellcheckManager::GetSpellchecker(int32_t language, bool load)
{
    language = ProofingLanguageOf(language);
    // Going backwards keeps the remaining indexes valid when an entry is erased inside the loop.
    for (size_t i = Spellcheckers.size(); i-- > 0;) {
        TSpellchecker& s = *Spellcheckers[i];
        if (!s.SettingsRead && !s.ReadSettingsFile()) {
            if (load)
                DropBrokenSpellchecker(i);
            continue;
        }
        if (s.Language != language)
            continue;
        if (!load || s.Active)
            return &s;
        if (s.Activate())
            return &s;
        // Without libhunspell the engine's spell checkers just stay inactive.
        if (s.OutsideEngine && !HunspellAvailable())
            return nullptr;
        // This erases the object behind s, so nothing may use s afterwards. Another spell checker
        // for the language gets its turn on the next call, when this one is gone.
        DropBrokenSpellchecker(i);
        return nullptr;
    }
    // Reached when no readable spell checker has the language. One that merely fails to start
    // returns earlier and is not queued.
    QueueMissingLanguage(language);
    return nullptr;
}

void TSpellcheckManager::DropBrokenSpellchecker(size_t index)
{
    if (index >= Spellcheckers.size())
        return;
    // Copied because the erase at the end destroys the object that owns the string.
    const std::u16string path = Spellcheckers[index]->SettingsPath;
    const size_t dot = path.find_last_of(u'.');
    // The new ending takes the file out of the *.ssc search, so it is not loaded and reported
    // again next time: French.ssc becomes French._sc. A failed rename is ignored.
    const std::u16string renamed = (dot == std::u16string::npos ? path : path.substr(0, dot)) + u"._sc";
    std::error_code ec;
    std::filesystem::rename(Utf16ToUtf8(path), Utf16ToUtf8(renamed), ec);
    AskMessageBox("Error initializing the \"" + Utf16ToUtf8(path) + "\" spellchecker.", mkError, mbOK);
    // CaretSpellchecker and Override do not own their object, so they are cleared before the erase
    // can leave them dangling.
    if (CaretSpellchecker == Spellcheckers[index].get())
        CaretSpellchecker = nullptr;
    if (Override == Spellcheckers[index].get())
        Override = nullptr;
    Spellcheckers.erase(Spellcheckers.begin() + ptrdiff_t(index));
}

// To be called when words may be judged differently than before. Background checks are restarted
// only where one had begun, but all open documents are repainted, and that comes after the word
// caches are cleared so that drawing looks words up afresh.
void TSpellcheckManager::InvalidateChecks()
{
    ++Generation;
    for (TDoc* doc : ProofingServices.OpenDocuments())
        if (doc && SpellStateOf(*doc).Status != bsNotStarted)
            RestartBackgroundSpellcheck(*doc);
    for (auto& s : Spellcheckers)
        s->ClearWordCaches();
    for (TDoc* doc : ProofingServices.OpenDocuments())
        if (doc)
            ProofingServices.RepaintDocument(*doc);
}

void TSpellcheckManager::ReloadLexicons()
{
    if (const TGeneralOptions* g = LiveOptions().General)
        Options = uint16_t(g->SCFlags | soCaseCheck);
    // The lexicons are reloaded before the checks are invalidated, so the restarted checks do not
    // run on the old words.
    for (auto& s : Spellcheckers)
        s->Reload();
    InvalidateChecks();
    RepaintActiveDocument();
}

// Looks at the settings of the spell checkers and at the lexicons attached to them. An entry may
// have no lexicon, hence the null test.
bool TSpellcheckManager::DataChanged() const
{
    for (const auto& s : Spellcheckers) {
        if (s->Modified)
            return true;
        for (auto* list : {&s->Fixed, &s->Editable})
            for (const auto& e : *list)
                if (e.Lexicon && e.Lexicon->Modified)
                    return true;
    }
    return false;
}

void TSpellcheckManager::SaveData()
{
    for (auto& s : Spellcheckers)
        s->WriteSettingsFile();
}

void RepaintActiveDocument()
{
    if (TDoc* doc = ProofingServices.ActiveDocument())
        ProofingServices.RepaintDocument(*doc);
}

// May activate a spell checker as a side effect. The word comes back unchanged if it is empty or
// no spell checker is available.
std::string GetDictionaryCaseForm(const std::string& word, int32_t language)
{
    if (word.empty())
        return word;
    if (TSpellchecker* s = GetSpellcheckManager().GetSpellchecker(language, true))
        return s->GetDictionaryCase(word);
    return word;
}

bool IsDoubledWord(const TWordSpan& prev, const TWordSpan& cur, const std::string& prevText,
                   const std::string& curText, TDoc& doc, std::string& doubled)
{
    // Differing lengths rule out a repeat before any case conversion is done, and a pair across
    // two paragraphs never counts.
    if (prevText.size() != curText.size() || prev.Par != cur.Par || prevText.empty())
        return false;
    const TLangChars& lc = TLangChars::Of(1033);
    if (lc.ToUpper(prevText) != lc.ToUpper(curText))
        return false;
    // Repeated numbers such as "10 10" are ordinary in tables and lists, so words made only of
    // digits, dots, commas and hyphens do not count.
    if (std::all_of(curText.begin(), curText.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-'; }))
        return false;
    TPar* p = doc.Par(cur.Par);
    if (!p)
        return false;
    // Only plain spaces may lie between the two. In "the the" the spans are 0 to 3 and 4 to 7, one
    // space is counted, and 0 + 3 + 1 = 4 matches. A tab or a comma in between breaks the sum.
    int32_t spaces = 0;
    while (cur.Offset - spaces - 1 >= 0 && p->CharAt(cur.Offset - spaces - 1) == u' ')
        ++spaces;
    if (prev.Offset + prev.Length + spaces != cur.Offset)
        return false;
    doubled = prevText + std::string(size_t(spaces), ' ') + curText;
    return true;
}

// Leaves its answer in the manager's fields, which IsMisspeltSelection reads after the call. The
// misspelling flags and suggestions are reset at once, while CaretText, NoSpellchecker and
// CaretSpellchecker are refreshed only when a word is found.
void TSpellcheckManager::CheckWordAtCaret(TDoc& doc)
{
    Misspelled = Doubled = false;
    Suggestions.clear();
    DoubledText.clear();
    const TDocPos caret = doc.Caret;
    int32_t language = 0;
    FindWordAt(doc, caret, CaretWord, language);
    // With no word at the caret, the one before it is taken. In "cat" followed by two spaces, a
    // caret at 5 moves back to 3 and the search is repeated there.
    if (CaretWord.Span.Length == 0) {
        TDocPos p = caret;
        TPar* par = doc.Par(p.Par);
        bool moved = false;
        while (par && p.Offset > 0 && IsWordSeparator(par->CharAt(p.Offset - 1))) {
            --p.Offset;
            moved = true;
        }
        if (moved)
            FindWordAt(doc, p, CaretWord, language);
    }
    CaretLanguage = language;
    // Addresses are not spell-checked. Zeroing the length makes one look like no word at all.
    if (CaretWord.Address)
        CaretWord.Span.Length = 0;
    if (CaretWord.Span.Length == 0)
        return;
    CaretText = GetWordRangeTextA(doc, CaretWord.Span, language);
    // Asking first keeps a language without a spell checker away from GetSpellchecker, which would
    // queue it as missing.
    NoSpellchecker = !HasSpellchecker(language);
    CaretSpellchecker = nullptr;
    if (!NoSpellchecker) {
        CaretSpellchecker = GetSpellchecker(language, true);
        NoSpellchecker = CaretSpellchecker == nullptr;
    }
    if (!CaretSpellchecker)
        return;
    TDocPos wordPos;
    SetDocPos(CaretWord.Span.Par, CaretWord.Span.Offset, wordPos);
    // CheckDoc points at the caller's document for the length of this check only. An early return
    // added below must set it back to null too.
    CheckDoc = &doc;
    CheckSpan = CaretWord.Span;
    // The phrase check runs only for a word that failed on its own, and the word stays misspelled
    // only if both agree.
    Misspelled = CaretSpellchecker->CheckWord(CaretText, &wordPos, true, &Suggestions, language) == crMisspelled &&
                 CaretSpellchecker->CheckPhrase(doc, CaretWord.Span.Par, CaretWord.Span.Offset, CaretWord.Span.Length,
                                                language, &Suggestions, CaretText) == crMisspelled;
    // A repeat is looked for only when the word itself passed, so Doubled always comes together
    // with Misspelled.
    if (!Misspelled && (Options & soDoubledWords)) {
        TPar* par = doc.Par(CaretWord.Span.Par);
        int32_t at = CaretWord.Span.Offset;
        while (par && at > 0 && par->CharAt(at - 1) == u' ')
            --at;
        // There must be at least one space before the word and some text before the spaces. For
        // the second word of "the the", at goes from 4 to 3 and the search below starts at 2.
        if (par && at < CaretWord.Span.Offset && at > 0) {
            TDocPos p;
            SetDocPos(CaretWord.Span.Par, at - 1, p);
            TProofWord prev;
            int32_t prevLang = 0;
            FindWordAt(doc, p, prev, prevLang);
            if (prev.Span.Length > 0 && prev.Span.Offset + prev.Span.Length == at) {
                // Converted with the language of the caret's word, so that both texts pass through
                // the same conversion before they are compared.
                const std::string prevText = GetWordRangeTextA(doc, prev.Span, language);
                std::string doubled;
                // A pair that the lexicons accept as an entry, spaces included, is not reported.
                // The phrase check then gets the whole stretch from the first word to the end of
                // the second.
                if (IsDoubledWord(prev.Span, CaretWord.Span, prevText, CaretText, doc, doubled) &&
                    CaretSpellchecker->LookupWord(doubled, nullptr, nullptr, language) == crMisspelled &&
                    CaretSpellchecker->CheckPhrase(doc, prev.Span.Par, prev.Span.Offset,
                                                   CaretWord.Span.Offset + CaretWord.Span.Length - prev.Span.Offset,
                                                   language, nullptr, doubled) == crMisspelled) {
                    Misspelled = Doubled = true;
                    DoubledText = doubled;
                }
            }
        }
    }
    CheckDoc = nullptr;
}

// Lists misspelled words in document order, with repeats. The spell checker is chosen for each
// word by its own language and may be activated on the way.
std::vector<std::u16string> MisspelledWords(TDoc& doc)
{
    std::vector<std::u16string> out;
    TSpellcheckManager& m = GetSpellcheckManager();
    for (int32_t par = 0; par < doc.ParCount(); ++par) {
        const int32_t len = doc.GetParLength(par) - 1;
        // The paragraph's text is fetched once and handed to the searches below, so that they need
        // not fetch it for each word.
        const std::u16string text = ProofingParText(doc, par);
        // Each pass must move off forward or the loop would not end. A separator steps by one, and
        // the max below guarantees the same if a found word ends before off: at 4, a word ending
        // at 3 still leads to 5.
        for (int32_t off = 0; off < len;) {
            if (IsWordSeparator(text[size_t(off)])) {
                ++off;
                continue;
            }
            TDocPos pos;
            SetDocPos(par, off, pos);
            TProofWord w;
            int32_t language = 0;
            m.FindWordAt(doc, pos, w, language, &text);
            if (w.Span.Length > 0 && !w.Address) {
                if (TSpellchecker* s = m.GetSpellchecker(language, true)) {
                    const std::u16string word = CheckedWordText(std::u16string_view(text).substr(size_t(w.Span.Offset), size_t(w.Span.Length)));
                    const std::string ansi = TLangChars::Of(language).FromWide(word);
                    // The word may begin elsewhere than at off, so the position is set again to
                    // its real start.
                    SetDocPos(par, w.Span.Offset, pos);
                    if (s->CheckWord(ansi, &pos, true, nullptr, language) == crMisspelled &&
                        s->CheckPhrase(doc, par, w.Span.Offset, w.Span.Length, language, nullptr, ansi, &text) == crMisspelled)
                        out.push_back(word);
                }
            }
            // Past the word; where none holds this position (an elided article
            // before its word), the next character may start one.
            off = w.Span.Length > 0 ? std::max(off + 1, w.Span.Offset + w.Span.Length) : off + 1;
        }
    }
    return out;
}

// Without a selection this runs CheckWordAtCaret and so replaces the manager's caret state. With
// one, the selected text is checked as a single piece, and the caret state is left alone.
bool IsMisspeltSelection(TDoc& doc)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    if (!HasSelection(doc)) {
        // A doubled pair counts: Add Double to Dictionary takes it.
        m.CheckWordAtCaret(doc);
        return m.Misspelled;
    }
    if (!HasSingleSelection(doc))
        return false;
    TDocRange r;
    SelectionOf(doc).GetBounds(r);
    // The selection must lie in one paragraph and hold at least one character, because a TWordSpan
    // has a single paragraph and a length.
    if (r.Start.Par != r.End.Par || r.End.Offset <= r.Start.Offset)
        return false;
    TPar* par = doc.Par(r.Start.Par);
    if (!par)
        return false;
    // The language at the first selected character applies to the whole selection, even if it
    // changes further on.
    const int32_t language = par->LanguageAt(r.Start.Offset);
    TSpellchecker* s = m.HasSpellchecker(language) ? m.GetSpellchecker(language, true) : nullptr;
    if (!s)
        return false;
    const TWordSpan span{r.Start.Par, r.Start.Offset, r.End.Offset - r.Start.Offset};
    const std::string text = GetWordRangeTextA(doc, span, language);
    return s->CheckWord(text, &r.Start, true, nullptr, language) == crMisspelled &&
           s->CheckPhrase(doc, span.Par, span.Offset, span.Length, language, nullptr, text) == crMisspelled;
}
