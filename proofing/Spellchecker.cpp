// The spell checker of one language: its settings file, activation with
// the outside engine, lexicon lists and user dictionaries.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/MsgIntf.h"
#include "foundation/Settings.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "proofing/Completion.h"
#include "proofing/Languages.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckInternal.h"
#include "proofing/ProofingData.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// Brings one language's spell checker from its settings file to a working set of word lists and
// back. Reading the settings fills the language, the word-character table and two lists of
// dictionary paths; activation turns the paths into loaded lists in ActiveLexicons and adds two
// lists that live in memory alone. Lists from files are shared between checkers through the
// manager's Registry and counted, so the last release saves and frees them. Activation reads the
// settings itself if that has not been done, and the word caches are dropped at deactivation.
// Changing words at run time invalidates earlier checks and repaints.
TProofingServices ProofingServices;

namespace {

bool FileExists(const std::u16string& path)
{
    // The error-code form makes a path that cannot be examined count as absent instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(path)), ec);
}

std::u16string FileNamePart(std::u16string s)
{
    // Either separator counts: "a/b\c.zlx" gives "c.zlx", and a name without one comes back whole.
    const size_t slash = s.find_last_of(u"/\\");
    return slash == std::u16string::npos ? s : s.substr(slash + 1);
}

bool ReadFileStart(const std::u16string& path, size_t n, std::string& out)
{
    std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
    if (!in)
        return false;
    out.assign(n, '\0');
    in.read(out.data(), std::streamsize(n));
    // A file shorter than n still succeeds and gives a shorter string, so callers have to test the
    // size before indexing.
    out.resize(size_t(in.gcount()));
    return !in.bad();
}

// Path stays empty, and that is how ReleaseLexicon knows a list that is neither shared nor saved.
TSpellcheckLexicon* NewMemoryList(int32_t language)
{
    auto* lex = new TSpellcheckLexicon;
    lex->Kind = lkWordList;
    lex->Words.SetLanguage(language);
    lex->Language = language;
    return lex;
}

}

TSuggestions& ScratchSuggestions()
{
    // One list for the whole program; MakeSuggestions recognises it by its address and then leaves
    // out the ranking and the limit of six.
    static TSuggestions list;
    return list;
}

TSpellchecker::TSpellchecker(const std::u16string& settingsPath) : SettingsPath(settingsPath)
{
    ChangeAll = std::make_unique<TSpellcheckLexicon>();
    AcReplace = std::make_unique<TSpellcheckLexicon>();
    if (TSpellcheckManager* m = SpellcheckManagerIfAny())
        DictCaseGeneration = m->Generation;
}

TSpellchecker::~TSpellchecker()
{
    // Deactivate comes before the write: it releases the lexicons, saving those this checker was
    // the last to use, so that only the settings are left to write.
    WaitForCompletionLoad();
    Deactivate();
    WriteSettingsFile();
}

bool TSpellchecker::ReadSettingsFile()
{
    // A completion load still under way has to end before the language and the word lists change
    // under it.
    WaitForCompletionLoad();
    // Stays false until the whole file has been taken in, so an early return or an exception
    // leaves the checker unable to activate.
    SettingsRead = false;
    if (!FileExists(SettingsPath))
        return false;
    try {
        TIniFile ini(SettingsPath, true, false);
        ini.SelectKey("General");
        Language = ini.ReadInt("Language", INT32_MIN, 0, INT32_MAX);
        Collected.SetLanguage(Language);
        Typed.SetLanguage(Language);
        if (Language == 0)
            return false;
        ChangeAll = std::make_unique<TSpellcheckLexicon>();
        ChangeAll->Words = TWordList(Language, true);
        AcReplace->Words.SetLanguage(Language);
        const TLangChars& lc = Chars();
        // Word characters by the language's code page.
        std::fill(std::begin(WordChars), std::end(WordChars), false);
        auto set = [&](int a, int b) {
            for (int c = a; c <= b; ++c)
                WordChars[c] = true;
        };
        set(' ', ' ');
        set('\'', '\'');
        set('-', '.');
        set('0', '9');
        set('A', 'Z');
        set('_', '_');
        set('a', 'z');
        // The upper half depends on the code page: 1252 leaves out 222, 247 and 254, and 223
        // counts for German alone; 1250 and 1257 leave out 223, 247 and 255; other code pages take
        // everything from 128 up.
        if (lc.CodePage == 1252) {
            set(192, 221);
            set(224, 246);
            set(248, 253);
            set(255, 255);
            if (PrimaryLanguage(Language) == LANG_GERMAN)
                set(223, 223);
        } else if (lc.CodePage == 1250 || lc.CodePage == 1257) {
            set(192, 222);
            set(224, 246);
            set(248, 254);
        } else {
            set(128, 255);
        }
        WordChars['/'] = false;
        const std::string engine = ini.ReadString("Engine", "");
        OutsideEngine = engine == "hunspell";
        Utf = ini.ReadInt("UTF", INT32_MIN, 1, INT32_MAX) != 0;
        PriorityWords = ProofingData().PriorityWords(Language);
        // MakeSuggestions looks these up by binary search, which needs them sorted.
        std::sort(PriorityWords.begin(), PriorityWords.end());
        WordCharList.clear();
        for (int c = 32; c < 256; ++c)
            if (WordChars[c])
                WordCharList.push_back(uint8_t(c));
        CollectsWords = ini.ReadBool("VudovUzozCollectsWords", true);
        const std::u16string folder = SpellcheckFolder();
        for (int section = 0; section < 2; ++section) {
            std::vector<TLexiconEntry>& list = section == 0 ? Fixed : Editable;
            // Each loaded entry holds a reference, which has to be given back before the list is
            // cleared.
            for (auto& e : list)
                ReleaseLexicon(e.Lexicon);
            list.clear();
            ini.SelectKey(section == 0 ? "Fixed Lexicons" : "Editable Lexicons");
            const int count = ini.ReadInt("Count", 0, 0, 1000);
            for (int n = 1; n <= count; ++n) {
                // Only the file name is kept, so a folder written in the settings has no effect
                // and the file is looked for in the spellcheck folder. Numbers without a name are
                // skipped.
                const std::u16string name = FileNamePart(Utf8ToUtf16(ini.ReadString("Lexicon" + std::to_string(n), "")));
                if (name.empty())
                    continue;
                std::u16string path = folder + name;
                // A fixed dictionary the folder lacks is read where the system keeps it.
                if (section == 0 && !FileExists(path) && FileExists(SystemDictionaryFolder() + name))
                    path = SystemDictionaryFolder() + name;
                // The lexicon pointer stays null until activation loads the file.
                list.push_back({path, nullptr});
            }
        }
        if (!OutsideEngine) {
            std::vector<std::u16string> builtIn;
            if (Language == 1033)
                builtIn = {u"english.zlx", u"us.zlx"};
            else if (Language == 1036)
                builtIn = {u"fran\u00E7ais.zlx"};
            else if (Language == 2057)
                builtIn = {u"english.zlx", u"uk.zlx"};
            // The built-in set replaces the fixed list only when it is complete: 2057 needs both
            // english.zlx and uk.zlx, and with one of them absent the list from the settings
            // stays. A language without a set starts at false and keeps its list too.
            bool all = !builtIn.empty();
            for (const auto& b : builtIn)
                all = all && FileExists(folder + b);
            if (all) {
                Fixed.clear();
                for (const auto& b : builtIn)
                    Fixed.push_back({folder + b, nullptr});
            }
        }
        // The cache lies beside the settings file under the same base name: "x.ini" goes with
        // "x.cache".
        CachePath = SettingsPath.substr(0, SettingsPath.find_last_of(u'.')) + u".cache";
        FillDeterminers(*this);
        SettingsRead = true;
        Modified = false;
        // A settings file read again keeps the words gathered since.
        if (Collected.Count() == 0 && Typed.Count() == 0)
            StartCompletionCacheLoad(*this);
    } catch (...) {
        // Fields set before the failure keep their new values, but Activate tries the read again
        // and gives up if it fails once more.
        SettingsRead = false;
    }
    return SettingsRead;
}

void TSpellchecker::WriteSettingsFile()
{
    WaitForCompletionLoad();
    // Loaded lexicons carry their own change flag, so they are handed over for saving even when
    // the settings themselves have not changed.
    for (auto* list : {&Fixed, &Editable})
        for (auto& e : *list)
            if (e.Lexicon)
                SaveLexicon(*e.Lexicon, Language);
    // Without a successful read the fields hold no real settings, and writing them would replace
    // the file's contents with defaults.
    if (!Modified || !SettingsRead)
        return;
    TIniFile ini(SettingsPath, true, true);
    ini.SelectKey("General");
    ini.WriteInt("Language", Language);
    if (OutsideEngine)
        ini.WriteString("Engine", "hunspell");
    // This and the next setting are written only when off, since reading takes an absent key as
    // on.
    if (!Utf)
        ini.WriteInt("UTF", 0);
    if (!CollectsWords)
        ini.WriteInt("VudovUzozCollectsWords", 0);
    for (int section = 0; section < 2; ++section) {
        const std::vector<TLexiconEntry>& list = section == 0 ? Fixed : Editable;
        ini.SelectKey(section == 0 ? "Fixed Lexicons" : "Editable Lexicons");
        ini.WriteInt("Count", int32_t(list.size()));
        // Entries are numbered from 1, as the reader expects, and stored as bare file names
        // because the folder is worked out anew at each read.
        for (size_t n = 0; n < list.size(); ++n)
            ini.WriteString("Lexicon" + std::to_string(n + 1), Utf16ToUtf8(FileNamePart(list[n].Path)));
    }
    // After a failed save the flag stays set, so the next write tries again.
    if (ini.Save())
        Modified = false;
    WriteCompletionCache(*this);
}

bool TSpellchecker::Activate()
{
    // Activating an active checker therefore reloads it: the old lexicons and the engine go first.
    Deactivate();
    if (!SettingsRead && !ReadSettingsFile())
        return false;
    if (OutsideEngine) {
        // The outside engine works with exactly one fixed dictionary; with none or several the
        // checker stays inactive.
        if (!HunspellAvailable() || Fixed.size() != 1)
            return false;
        const std::u16string& dic = Fixed[0].Path;
        // The affix file must lie beside the dictionary under the same base name, as "x.dic" and
        // "x.aff".
        const std::u16string aff = dic.substr(0, dic.find_last_of(u'.')) + u".aff";
        Engine = CreateEngine(Utf16ToUtf8(aff), Utf16ToUtf8(dic));
        if (!Engine)
            return false;
    }
    // Set before the lists are loaded, because Deactivate does nothing while this is false and
    // from here on there is something to release.
    Active = true;
    CompoundSuffixExclusions.clear();
    // Endings MakeSuggestions never splits off as a second word, so "friend ship" is not offered
    // for "friendship".
    if (PrimaryLanguage(Language) == LANG_ENGLISH)
        CompoundSuffixExclusions = {"able", "hood", "ion", "ling", "mania", "ness", "ology", "phobia", "ship", "some", "tropism"};
    // Runs from the end because LoadLexiconFile may erase the entry it was given; the indexes
    // still to come are lower and stay valid.
    for (size_t i = Fixed.size(); i-- > 0;)
        if (i < Fixed.size())
            LoadLexiconFile(false, i);
    for (size_t i = Editable.size(); i-- > 0;)
        if (i < Editable.size())
            LoadLexiconFile(true, i);
    // These two belong to neither path list; ActiveLexicons is what gets them freed at
    // deactivation.
    Ignore = NewMemoryList(Language);
    AcWords = NewMemoryList(Language);
    ActiveLexicons.push_back(Ignore);
    ActiveLexicons.push_back(AcWords);
    for (const std::u16string& e : ProofingData().Exceptions(Language)) {
        if (e.empty())
            continue;
        // Exceptions are taken only as single words: "e.g." goes in, while "and/or" is passed over
        // for its slash. Periods and hyphens are allowed.
        bool single = true;
        for (char16_t c : e)
            if ((c == u' ' || c == u'\t' || c == u',' || c == u';' || c == u'/' || c == u'\'' || c == u'"') && c != u'-' && c != u'.')
                single = false;
        if (single)
            AcWords->Words.Add(WideToAnsi(e));
    }
    return true;
}

void TSpellchecker::Deactivate()
{
    if (!Active)
        return;
    WaitForCompletionLoad();
    // A copy is walked because ReleaseLexicon removes each list from ActiveLexicons.
    const std::vector<TSpellcheckLexicon*> lexicons = ActiveLexicons;
    for (size_t i = lexicons.size(); i-- > 0;)
        ReleaseLexicon(lexicons[i]);
    for (auto* list : {&Fixed, &Editable})
        for (auto& e : *list)
            e.Lexicon = nullptr;
    ActiveLexicons.clear();
    Ignore = AcWords = nullptr;
    // Cached verdicts hold only for the lists and the engine that gave them.
    ClearWordCaches();
    if (Engine)
        DestroyEngine(Engine);
    Engine = nullptr;
    Active = false;
}

void TSpellchecker::Reload()
{
    if (!Active)
        return;
    // The user's ignored words have to survive the reload. Their list is taken out of
    // ActiveLexicons first, since Deactivate would delete it; Activate then makes an empty one,
    // which is deleted, and the kept list takes its place.
    TSpellcheckLexicon* keep = Ignore;
    ActiveLexicons.erase(std::remove(ActiveLexicons.begin(), ActiveLexicons.end(), keep), ActiveLexicons.end());
    Ignore = nullptr;
    Activate();
    if (Ignore) {
        ActiveLexicons.erase(std::remove(ActiveLexicons.begin(), ActiveLexicons.end(), Ignore), ActiveLexicons.end());
        delete Ignore;
    }
    Ignore = keep;
    ActiveLexicons.push_back(keep);
}

// Returns false when the entry ends up without a lexicon. If the user gives the dictionary up, the
// entry is erased too, so indexes above it move down by one.
bool TSpellchecker::LoadLexiconFile(bool editable, size_t index)
{
    std::vector<TLexiconEntry>& list = editable ? Editable : Fixed;
    const std::u16string path = list[index].Path;
    TSpellcheckManager& m = GetSpellcheckManager();
    TSpellcheckLexicon* lex = nullptr;
    auto found = m.Registry.find(path);
    if (found != m.Registry.end()) {
        // Another entry or checker has loaded this file already; the same object is shared, so a
        // word added through one is seen by the others.
        lex = found->second;
    } else if (!FileExists(path)) {
        // A missing file is no error but an empty list. For an editable dictionary the file is
        // created at once, and if that fails the list is still used from memory.
        lex = new TSpellcheckLexicon;
        lex->Path = path;
        lex->Language = Language;
        lex->Words.SetLanguage(Language);
        lex->Kind = OutsideEngine && !editable ? lkCompiled : lkWordList;
        if (editable) {
            try {
                zrv::platform::WriteFileReplacing(path, "", 0);
            } catch (...) {
            }
        }
    } else {
        std::string bytes;
        // The engine reads its own dictionary: only the first bytes are looked at.
        bool ok = OutsideEngine && !editable ? ReadFileStart(path, 24, bytes) : ReadFileBytes(path, bytes);
        // Held by a unique_ptr until the load has succeeded, so a failed read or decode frees the
        // half-filled list.
        auto fresh = std::make_unique<TSpellcheckLexicon>();
        fresh->Path = path;
        fresh->Language = Language;
        fresh->Words.SetLanguage(Language);
        // An engine dictionary is normally left to the engine, but one that starts with these four
        // bytes is read whole and decoded here like any other compiled lexicon.
        if (ok && OutsideEngine && !editable && bytes.size() >= 24 && uint8_t(bytes[0]) == 0x02 &&
            uint8_t(bytes[1]) == 0x4C && uint8_t(bytes[2]) == 0xE5 && uint8_t(bytes[3]) == 0xBF)
            ok = ReadFileBytes(path, bytes);
        if (ok && bytes.size() >= 24 && uint8_t(bytes[0]) == 0x02 && uint8_t(bytes[1]) == 0x4C &&
            uint8_t(bytes[2]) == 0xE5 && uint8_t(bytes[3]) == 0xBF) {
            ok = DecodeCompiledLexicon(bytes, *fresh);
        } else if (ok && OutsideEngine && !editable) {
            fresh->Kind = lkCompiled; // the engine reads this file itself
        } else if (ok) {
            fresh->Kind = lkWordList;
            std::vector<std::string> lines = ReadWordListFile(bytes, Language);
            std::vector<std::string> kept;
            kept.reserve(lines.size());
            for (const std::string& l : lines) {
                // Blank lines and those starting with '#' or ';' are not words. Dropping them
                // makes the list differ from its file, hence the change flag.
                if (l.empty() || l[0] == '#' || l[0] == ';') {
                    fresh->Modified = true;
                    continue;
                }
                kept.push_back(l);
                UpdatePhraseLimit(l);
            }
            fresh->Words.Assign(kept);
        }
        if (ok)
            lex = fresh.release();
    }
    if (!lex) {
        // Reached only when an existing file could not be read or decoded. Answering no drops the
        // entry from the settings; otherwise a fixed one stays listed without a lexicon and an
        // editable one goes on with an empty list.
        const int answer = AskMessageBox("Error loading spellcheck dictionary \"" + Utf16ToUtf8(path) +
                                             "\".\r\rDo you wish to retain this dictionary and make another attempt later?",
                                         mkWarning, mbYes | mbNo);
        if (answer != mrYes) {
            list.erase(list.begin() + ptrdiff_t(index));
            Modified = true;
            return false;
        }
        if (!editable)
            return false;
        lex = new TSpellcheckLexicon;
        lex->Path = path;
        lex->Language = Language;
        lex->Words.SetLanguage(Language);
    }
    if (found == m.Registry.end())
        m.Registry[path] = lex;
    // Counts one reference for this entry, whether the list was just made or found in the
    // Registry; ReleaseLexicon takes it back.
    ++lex->RefCount;
    ActiveLexicons.push_back(lex);
    list[index].Lexicon = lex;
    return true;
}

void TSpellchecker::ReleaseLexicon(TSpellcheckLexicon* lex)
{
    if (!lex)
        return;
    ActiveLexicons.erase(std::remove(ActiveLexicons.begin(), ActiveLexicons.end(), lex), ActiveLexicons.end());
    for (auto* list : {&Fixed, &Editable})
        for (auto& e : *list)
            if (e.Lexicon == lex)
                e.Lexicon = nullptr;
    // A list without a path is in no Registry and has a single owner, so it is deleted without
    // counting.
    if (lex->Path.empty()) {
        delete lex;
        return;
    }
    if (--lex->RefCount > 0)
        return;
    // Saving and the Registry's erase both read the lexicon, so the delete comes last; erasing
    // also keeps a later load from finding a freed list.
    SaveLexicon(*lex, Language);
    if (TSpellcheckManager* m = SpellcheckManagerIfAny())
        m->Registry.erase(lex->Path);
    delete lex;
}

// Mode 0 adds to the fixed list, other modes to the editable one, and mode 2 also creates a
// missing file. A path already in either list is left as it is.
void TSpellchecker::AddLexicon(const std::u16string& path, int mode)
{
    for (auto* list : {&Fixed, &Editable})
        for (auto& e : *list)
            if (e.Path == path)
                return;
    if (mode == 2 && !FileExists(path)) {
        try {
            zrv::platform::WriteFileReplacing(path, "", 0);
        } catch (...) {
        }
    }
    std::vector<TLexiconEntry>& list = mode == 0 ? Fixed : Editable;
    list.push_back({path, nullptr});
    if (Active)
        LoadLexiconFile(mode != 0, list.size() - 1);
    Modified = true;
}

void TSpellchecker::RemoveLexicon(size_t index, bool editable)
{
    std::vector<TLexiconEntry>& list = editable ? Editable : Fixed;
    if (index >= list.size())
        return;
    ReleaseLexicon(list[index].Lexicon);
    list.erase(list.begin() + ptrdiff_t(index));
    Modified = true;
}

void TSpellchecker::AddToIgnoreList(std::string word)
{
    // Brought into the same normal form as dictionary words. The ignore list has no path, so these
    // words are not saved and last until the checker is deactivated.
    NormalizeWordA(word, Language, true);
    if (Ignore)
        Ignore->Words.Add(word);
    GetSpellcheckManager().InvalidateChecks();
    RepaintActiveDocument();
}

bool TSpellchecker::AddWordToDictionary(std::string word, int index)
{
    // A negative index asks for a new dictionary. AddLexicon appends, so index 0 is the new entry
    // only when the editable list was empty before.
    if (index < 0) {
        AddLexicon(NewUserDictionaryName(), 1);
        LastUserDictionary = 0;
        index = 0;
    }
    NormalizeWordA(word, Language, true);
    const TLangChars& lc = Chars();
    // A word with capitals may owe them to its place in the sentence, so the user settles the
    // case; cancelling adds nothing.
    if (!lc.AllLower(word)) {
        std::u16string w = AnsiToWide(word);
        if (!ProofingServices.AdjustWordCase(w, Language))
            return false;
        word = WideToAnsi(w);
    }
    if (size_t(index) >= Editable.size() || !Editable[size_t(index)].Lexicon)
        return false;
    TSpellcheckLexicon* lex = Editable[size_t(index)].Lexicon;
    lex->Words.Add(word);
    lex->Modified = true;
    UpdatePhraseLimit(word);
    GetSpellcheckManager().InvalidateChecks();
    RepaintActiveDocument();
    return true;
}

void TSpellchecker::EditDictionary(int index, const std::u16string& start)
{
    if (index < 0) {
        AddLexicon(NewUserDictionaryName(), 1);
        LastUserDictionary = 0;
        index = 0;
    }
    if (size_t(index) >= Editable.size() || !Editable[size_t(index)].Lexicon)
        return;
    TSpellcheckLexicon* lex = Editable[size_t(index)].Lexicon;
    std::vector<std::u16string> list;
    for (const std::string& w : lex->Words.Words())
        list.push_back(AnsiToWide(w));
    const std::u16string caption = u"Dictionary \"" + FileNamePart(lex->Path) + u"\"";
    // The dialog works on a UTF-16 copy, so cancelling leaves the dictionary untouched.
    if (!ProofingServices.EditStringList(list, caption, u"&Words:", start))
        return;
    std::vector<std::string> words;
    for (const std::u16string& w : list) {
        words.push_back(WideToAnsi(w));
        UpdatePhraseLimit(words.back());
    }
    lex->Words.Assign(words);
    lex->Modified = true;
    GetSpellcheckManager().InvalidateChecks();
    RepaintActiveDocument();
}

void TSpellchecker::UpdatePhraseLimit(std::string_view entry)
{
    // Counts an entry's spaces: "in vitro" raises the limit to at least 1, and one with 14 spaces
    // to 11, the cap. The limit only grows, so deleting a phrase does not lower it.
    const int32_t s = int32_t(std::count(entry.begin(), entry.end(), ' '));
    if (PhraseLimit < s)
        PhraseLimit = std::min(s, int32_t(11));
}

void TSpellchecker::ClearWordCaches()
{
    for (auto& c : CorrectCache)
        c.clear();
    EngineVerdicts.clear();
    CompoundAccepted.clear();
    CompoundRejected.clear();
}

bool TSpellchecker::EngineSpell(std::string_view word)
{
    // One engine call per form: the word finder and the checks ask about the
    // same misspelt forms many times over in a long document.
    auto it = EngineVerdicts.find(std::string(word));
    if (it != EngineVerdicts.end())
        return it->second;
    // The engine is asked in UTF-8, while words here are kept in the language's code page, so the
    // form goes through UTF-16.
    const bool ok = EngineSpellUtf8(Engine, Utf16ToUtf8(AnsiToWide(word)));
    EngineVerdicts.emplace(std::string(word), ok);
    return ok;
}

std::vector<std::string> TSpellchecker::EngineSuggest(std::string_view word)
{
    std::vector<std::string> out;
    for (const std::string& s : EngineSuggestUtf8(Engine, Utf16ToUtf8(AnsiToWide(word))))
        out.push_back(WideToAnsi(Utf8ToUtf16(s)));
    return out;
}

std::u16string TSpellchecker::AnsiToWide(std::string_view s) const
{
    return Chars().ToWide(s);
}

std::string TSpellchecker::WideToAnsi(std::u16string_view s) const
{
    return Chars().FromWide(s);
}
