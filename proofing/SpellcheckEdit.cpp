// The Spellcheckers & Dictionaries dialog and its backup bracket.
#include "proofing/SpellcheckEdit.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/Languages.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Layout.h"
#include "proofing/ProofingSession.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckInternal.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

// Runs the dialog that adds, creates, edits and removes dictionaries and uninstalls spell
// checkers, and keeps its work undoable through a bracket of file copies. Opening the bracket
// deactivates the spell checkers, writes their settings and copies their files to a temporary
// folder; a rollback copies them back and reloads the manager, and a commit deletes the copies and
// closes the bracket. The bracket lives in ProofingSession.Backup, so it can outlast the dialog
// that opened it. The form keeps only list indexes and looks the spell checker up in the manager
// each time, since entries can be erased while it is open.
constexpr char16_t kDictionaryFilter[] = u"Dictionaries (*.tlx;*.dic;*.txt)|*.tlx;*.dic;*.txt|All Files (*.*)|*.*";

// Resolves links and ".." as far as the path exists, so two spellings of one place compare equal.
// The file itself need not exist; on an error the path is returned as given instead of throwing.
std::string Canonical(const std::u16string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(Utf16ToUtf8(path)), ec);
    return ec ? Utf16ToUtf8(path) : p.string();
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the name.
// A leading dot does not count as an extension: ".dic" stays ".dic", while "/sp/English.dic" gives
// "English".
std::u16string NameOf(const std::u16string& path, bool withExtension)
{
    std::u16string name = path.substr(path.find_last_of(u'/') + 1);
    if (!withExtension) {
        const size_t dot = name.find_last_of(u'.');
        if (dot != std::u16string::npos && dot > 0)
            name.erase(dot);
    }
    return name;
}

// Swaps the extension or appends one when the name has none. A dot before the last slash belongs
// to a folder: "/sp/en.dic" with ".aff" gives "/sp/en.aff", but "/sp.d/en" gives "/sp.d/en.aff".
std::u16string WithExtension(const std::u16string& path, const std::u16string& ext)
{
    const size_t slash = path.find_last_of(u'/');
    const size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return path + ext;
    return path.substr(0, dot) + ext;
}

// Compares without regard to case by the rules of US English (1033), whatever language the
// dictionary is for. Listed passes whole paths, FillListBox passes display names.
bool SameFileName(const std::u16string& a, const std::u16string& b)
{
    return TLangChars::Of(1033).SameNoCase(Utf16ToUtf8(a), Utf16ToUtf8(b));
}

// False for an empty path, a folder or a failed file query; the error code overload keeps the
// query from throwing.
bool ExistingFile(const std::u16string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(path)), ec);
}

// A copy of one spell-checker file, once per bracket; only files of the
// spell-check folder are taken.
void BackupSpellcheckFile(const std::u16string& path)
{
    if (!ExistingFile(path) || !IsInSpellcheckFolder(path))
        return;
    // Spell checkers can share a dictionary or thesaurus, so a path may arrive more than once; the
    // first copy stands.
    TSpellBackup& backup = ProofingSession.Backup;
    for (const auto& pair : backup.Pairs)
        if (pair.first == path)
            return;
    // The number of pairs so far makes each copy's name unique within the bracket: the first file
    // becomes "0", the second "2", the third "4". The original name is kept only in Pairs, which a
    // rollback needs to find its way back.
    const std::u16string copy = backup.Folder + Utf8ToUtf16(std::to_string(backup.Pairs.size() * 2));
    backup.Pairs.emplace_back(path, copy);
    CopyOneFile(Utf16ToUtf8(path), Utf16ToUtf8(copy));
}

bool Listed(const std::vector<TLexiconEntry>& list, const std::u16string& path)
{
    return std::any_of(list.begin(), list.end(), [&](const TLexiconEntry& e) { return SameFileName(e.Path, path); });
}

} // namespace

// Compares canonical paths, so "/sp/../x.dic" counts as "/x.dic" and is outside "/sp". The slash
// added to the folder keeps a sibling such as "/spell/x.dic" from matching "/sp", and the folder
// itself does not count as being inside. Backup, rollback and uninstall all use this test before
// they touch a file.
bool IsInSpellcheckFolder(const std::u16string& path)
{
    std::string folder = Canonical(SpellcheckFolder());
    if (folder.empty())
        return false;
    if (folder.back() != '/')
        folder += '/';
    const std::string file = Canonical(path);
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0;
}

std::u16string GetThesaurusFileName(int32_t language)
{
    if (language == 0 || language == NoLanguage)
        return {};
    // The low ten bits hold the primary language without its region: 1033 (0x409) and 2057 (0x809)
    // both give 0x09, so all English variants share one thesaurus. The same goes for the variants
    // under 0x14.
    const int32_t primary = language & 0x3FF;
    if (primary == 0x09)
        return SpellcheckFolder() + u"English (American).thes";
    if (primary == 0x14)
        return SpellcheckFolder() + u"Norwegian (Bokmal).thes";
    // For other languages the thesaurus is named after the settings file, so the spell checker
    // must still be in the manager when this is asked; without one the result is empty.
    TSpellchecker* sc = GetSpellcheckManager().GetSpellchecker(language, false);
    if (!sc)
        return {};
    return SpellcheckFolder() + NameOf(sc->SettingsPath, false) + u".thes";
}

// Gathers the paths a spell checker may own, not only those that exist: the cache, hyphenation and
// thesaurus files are listed unchecked, and BackupSpellcheckFile skips the missing ones. With the
// outside engine each main dictionary brings its ".aff" file along.
std::vector<std::u16string> SpellcheckerFiles(TSpellchecker& sc)
{
    std::vector<std::u16string> out{sc.SettingsPath};
    for (const TLexiconEntry& e : sc.Fixed) {
        out.push_back(e.Path);
        if (sc.OutsideEngine)
            out.push_back(WithExtension(e.Path, u".aff"));
    }
    for (const TLexiconEntry& e : sc.Editable)
        out.push_back(e.Path);
    out.push_back(sc.CachePath);
    out.push_back(WithExtension(sc.SettingsPath, u".hyph"));
    out.push_back(GetThesaurusFileName(sc.Language));
    std::erase_if(out, [](const std::u16string& p) { return p.empty() || !IsInSpellcheckFolder(p); });
    return out;
}

bool SpellcheckerChangesOpen() { return ProofingSession.Backup.Open; }

// Does nothing when a bracket is already open, so the first copies, taken before any change,
// remain the ones a rollback restores.
void BeginSpellcheckerChanges()
{
    if (ProofingSession.Backup.Open)
        return;
    TSpellcheckManager& m = GetSpellcheckManager();
    ProofingSession.Backup.Folder = CreateTempSubfolder();
    if (!ProofingSession.Backup.Folder.empty() && ProofingSession.Backup.Folder.back() != u'/')
        ProofingSession.Backup.Folder += u'/';
    ProofingSession.Backup.Pairs.clear();
    // All spell checkers are deactivated and their settings written before the second loop copies
    // the first file, so the copies match what was in memory. One whose settings cannot be read is
    // left alone and gets no copies.
    for (size_t i = m.Spellcheckers.size(); i-- > 0;) {
        TSpellchecker& sc = *m.Spellcheckers[i];
        if (!sc.SettingsRead)
            sc.ReadSettingsFile();
        if (sc.SettingsRead) {
            sc.Deactivate();
            sc.WriteSettingsFile();
        }
    }
    for (auto& sc : m.Spellcheckers)
        if (sc->SettingsRead)
            for (const std::u16string& f : SpellcheckerFiles(*sc))
                BackupSpellcheckFile(f);
    ProofingSession.Backup.Open = true;
}

// Puts the copied files back but leaves the bracket open with its copies;
// CommitSpellcheckerChanges must still follow to delete them and close it.
void RollBackSpellcheckerChanges()
{
    if (!ProofingSession.Backup.Open)
        return;
    TSpellcheckManager& m = GetSpellcheckManager();
    // The lexicons are released (and saved) before their files are put back.
    m.Spellcheckers.clear();
    // Both pointers refer to spell checkers that the clear above has just destroyed.
    m.CaretSpellchecker = nullptr;
    m.Override = nullptr;
    for (const auto& [file, copy] : ProofingSession.Backup.Pairs)
        if (IsInSpellcheckFolder(file))
            CopyOneFile(Utf16ToUtf8(copy), Utf16ToUtf8(file));
    // Builds the list anew from the restored files, so pointers to spell checkers held from before
    // the rollback are no longer valid.
    m.LoadSpellcheckers();
}

// Also the clean-up after a rollback. Removal errors land in ec and are ignored, so a copy that
// cannot be deleted does not keep the bracket open.
void CommitSpellcheckerChanges()
{
    if (!ProofingSession.Backup.Open)
        return;
    // Only the copies this bracket made go, then their folder if it is empty.
    std::error_code ec;
    for (const auto& pair : ProofingSession.Backup.Pairs)
        std::filesystem::remove(std::filesystem::path(Utf16ToUtf8(pair.second)), ec);
    std::filesystem::remove(std::filesystem::path(Utf16ToUtf8(ProofingSession.Backup.Folder)), ec);
    ProofingSession.Backup.Pairs.clear();
    ProofingSession.Backup.Folder.clear();
    ProofingSession.Backup.Open = false;
    GetSpellcheckManager().InvalidateChecks();
}

// ---- the dialog ------------------------------------------------------------------------------

TSpellcheckEditForm::TSpellcheckEditForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    SetCaption(u"Spellcheckers & Dictionaries");
    SetHelpTopic(30000);
    auto button = [this](const std::u16string& caption) {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        // One handler serves all the buttons; b is captured by value because the local pointer is
        // gone when the click comes, and BtnClick tells the buttons apart by it.
        b->OnClick = [this, b](TObject*) { BtnClick(b); };
        return b;
    };
    auto list = [this] {
        auto* l = new TListBox(this);
        l->SetParent(this);
        return l;
    };
    SystemLstBx = list();
    UsrLexLstBx = list();
    MainLexLstBx = list();
    UninstallBtn = button(u"Uninstall");
    AddUsrLexBtn = button(u"Add...");
    RmvUsrLexBtn = button(u"Remove");
    NewUsrLexBtn = button(u"New...");
    EdtLexBtn = button(u"Edit...");
    SystemLstBx->OnChange = [this](TObject*) { SystemLstBxClick(); };
    UsrLexLstBx->OnChange = [this](TObject*) { UsrLexLstBxClick(); };

    const int w = ScaleByUIFont(230), bw = ScaleByUIFont(90);
    TLayoutGrid grid(ScaleByUIFont(6), ScaleByUIFont(8));
    grid.Add(NewLabel(this, u"&Spellcheckers:", SystemLstBx), 0, 0);
    grid.Add(SystemLstBx, 1, 0, 2, 1, w, ScaleByUIFont(90));
    grid.Add(UninstallBtn, 1, 1, 1, 1, bw);
    grid.Add(NewLabel(this, u"&User dictionaries:", UsrLexLstBx), 3, 0);
    // The list spans five rows, 4 to 8, beside the four buttons in rows 4 to 7, which is why the
    // next label starts at row 9.
    grid.Add(UsrLexLstBx, 4, 0, 5, 1, w, ScaleByUIFont(110));
    grid.Add(AddUsrLexBtn, 4, 1, 1, 1, bw);
    grid.Add(RmvUsrLexBtn, 5, 1, 1, 1, bw);
    grid.Add(NewUsrLexBtn, 6, 1, 1, 1, bw);
    grid.Add(EdtLexBtn, 7, 1, 1, 1, bw);
    grid.Add(NewLabel(this, u"&Main dictionaries:", MainLexLstBx), 9, 0);
    grid.Add(MainLexLstBx, 10, 0, 1, 1, w, ScaleByUIFont(60));
    FitAboveButtonRow(*this, grid);
}

// Makes the client area as wide as the grid and taller by the button row with a margin above and
// below: a grid 400 high with buttons of 25 and a margin of 10 gives 445. The grid is applied at
// its own size only, which leaves that strip free.
void FitAboveButtonRow(TStdDlgForm& form, TLayoutGrid& grid)
{
    TDlgButtons& buttons = *form.Buttons();
    const SIZE size = grid.SizeHint();
    form.SetClientSize(size.cx, size.cy + buttons.ButtonHeight + 2 * buttons.BottomMargin);
    grid.Apply(RECT{0, 0, size.cx, size.cy});
    buttons.CreateButtons();
    form.Position = poMainFormCenter;
}

// Returns nullptr when the index lies outside the manager's list, as index 0 does when the list is
// empty. Callers should fetch the pointer afresh rather than keep it.
TSpellchecker* TSpellcheckEditForm::SelectedSpellchecker() const
{
    TSpellcheckManager& m = GetSpellcheckManager();
    if (Selected < 0 || size_t(Selected) >= m.Spellcheckers.size())
        return nullptr;
    return m.Spellcheckers[size_t(Selected)].get();
}

void TSpellcheckEditForm::RefreshAll()
{
    // This goes first: it brings Selected into range and activates that spell checker, and the
    // other two lists are read from it.
    RefreshSpellcheckers();
    RefreshMainDictionaries();
    RefreshUserDictionaries();
}

namespace {

// Sets the lines only when they differ (ignoring case), so that unchanged lists do not flicker.
void FillListBox(const std::vector<std::u16string>& names, TListBox* box)
{
    // A different count settles it at once and skips the loop, so the box is never indexed past
    // its end.
    bool differs = names.size() != box->Items().size();
    for (size_t i = 0; !differs && i < names.size(); ++i)
        differs = !SameFileName(names[i], box->Items()[i]);
    if (differs)
        box->SetItems(names);
}

} // namespace

void TSpellcheckEditForm::RefreshSpellcheckers()
{
    // Filling a list or setting its index may fire OnChange; the flag makes the click handlers
    // return, which would otherwise refresh again from within the refresh.
    Updating = true;
    TSpellcheckManager& m = GetSpellcheckManager();
    std::vector<std::u16string> names;
    for (auto& sc : m.Spellcheckers) {
        if (!sc->SettingsRead)
            sc->ReadSettingsFile();
        const std::u16string language = sc->SettingsRead ? GetLanguageName(sc->Language) : std::u16string();
        // Falls back to the settings file's name when the language has no name or one that starts
        // with "<".
        names.push_back(!language.empty() && language[0] != u'<' ? language : NameOf(sc->SettingsPath, false));
    }
    FillListBox(names, SystemLstBx);
    // With three spell checkers an index of 5 becomes 2; with none the inner max keeps the upper
    // bound at 0, so the clamp's range stays valid.
    Selected = std::clamp(Selected, 0, std::max(int(names.size()) - 1, 0));
    if (TSpellchecker* sc = SelectedSpellchecker()) {
        if (!sc->Active && sc->SettingsRead)
            sc->Activate();
        SystemLstBx->SetItemIndex(Selected);
    }
    UninstallBtn->SetEnabled(!names.empty());
    SelectedUserLex = 0;
    Updating = false;
}

void TSpellcheckEditForm::RefreshMainDictionaries()
{
    std::vector<std::u16string> names;
    if (TSpellchecker* sc = SelectedSpellchecker())
        for (const TLexiconEntry& e : sc->Fixed)
            names.push_back(NameOf(e.Path, true));
    FillListBox(names, MainLexLstBx);
}

void TSpellcheckEditForm::RefreshUserDictionaries()
{
    Updating = true;
    TSpellchecker* sc = SelectedSpellchecker();
    std::vector<std::u16string> names;
    if (sc)
        for (const TLexiconEntry& e : sc->Editable)
            names.push_back(NameOf(e.Path, true));
    FillListBox(names, UsrLexLstBx);
    if (!names.empty())
        UsrLexLstBx->SetItemIndex(std::clamp(SelectedUserLex, 0, int(names.size()) - 1));
    UsrLexLstBx->SetEnabled(sc != nullptr);
    // Add and New need an active spell checker, Remove and Edit a user dictionary as well. Where
    // sc is nullptr, add is false and the tests below stop before they read sc.
    const bool add = sc && sc->Active;
    AddUsrLexBtn->SetEnabled(add);
    NewUsrLexBtn->SetEnabled(add);
    RmvUsrLexBtn->SetEnabled(add && !sc->Editable.empty());
    EdtLexBtn->SetEnabled(add && !sc->Editable.empty());
    Updating = false;
}

void TSpellcheckEditForm::SystemLstBxClick()
{
    if (Updating || GetSpellcheckManager().Spellcheckers.empty())
        return;
    // No selection is reported as a negative index and is taken as the first entry.
    Selected = std::max(SystemLstBx->ItemIndex(), 0);
    RefreshAll();
}

void TSpellcheckEditForm::UsrLexLstBxClick()
{
    if (!Updating)
        SelectedUserLex = std::max(UsrLexLstBx->ItemIndex(), 0);
}

// Asks until the file lies directly in the spell-check folder or the user cancels, which returns
// an empty path. A file in a subfolder is refused too.
std::u16string TSpellcheckEditForm::ChooseDictionary(bool save)
{
    for (;;) {
        TFileDialogRecord r;
        r.Save = save;
        r.Title = save ? u"Create New User Dictionary" : u"Add Dictionary";
        r.Filter = kDictionaryFilter;
        r.InitialDir = SpellcheckFolder();
        r.File = save ? NameOf(NewUserDictionaryName(), true) : std::u16string();
        if (!(save ? zrv::platform::GetSaveFileNameW(r) : zrv::platform::GetOpenFileNameW(r)))
            return {};
        const std::u16string chosen = r.File;
        const size_t slash = chosen.find_last_of(u'/');
        const std::u16string folder = slash == std::u16string::npos ? std::u16string() : chosen.substr(0, slash + 1);
        // The canonical form may keep or lose the closing slash, so "/sp" must also match "/sp/".
        if (Canonical(folder) == Canonical(SpellcheckFolder()) ||
            Canonical(folder) + "/" == Canonical(SpellcheckFolder()))
            return chosen;
        AskMessageBox("Spellchecker files should be stored under this folder:\r\r" + Utf16ToUtf8(SpellcheckFolder()),
                      mkInformation, mbOK);
    }
}

void TSpellcheckEditForm::Uninstall(TSpellchecker& sc)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    if (AskMessageBox("Are you sure that you want to remove the " + Utf16ToUtf8(GetLanguageName(sc.Language)) +
                          " spellchecker from Scrivora completely?",
                      mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    // True when a spell checker other than sc meets the condition; files that another one still
    // uses are kept.
    auto sharedBy = [&](auto pred) {
        return std::any_of(m.Spellcheckers.begin(), m.Spellcheckers.end(),
                           [&](const std::unique_ptr<TSpellchecker>& other) { return other.get() != &sc && pred(*other); });
    };
    std::vector<std::u16string> files{sc.SettingsPath};
    for (size_t i = sc.Fixed.size(); i-- > 0;) {
        const std::u16string& path = sc.Fixed[i].Path;
        if (sharedBy([&](TSpellchecker& o) { return Listed(o.Fixed, path); }))
            continue;
        files.push_back(path);
        if (sc.OutsideEngine)
            files.push_back(WithExtension(path, u".aff"));
    }
    for (size_t i = sc.Editable.size(); i-- > 0;) {
        const std::u16string& path = sc.Editable[i].Path;
        if (!sharedBy([&](TSpellchecker& o) { return Listed(o.Editable, path); }))
            files.push_back(path);
    }
    files.push_back(sc.CachePath);
    files.push_back(WithExtension(sc.SettingsPath, u".hyph"));
    // Asked while sc is still in the manager, because for most languages the name is found through
    // it. Removing one English variant keeps the thesaurus while another variant remains.
    const std::u16string thesaurus = GetThesaurusFileName(sc.Language);
    if (!sharedBy([&](TSpellchecker& o) {
            return o.SettingsRead && SameFileName(GetThesaurusFileName(o.Language), thesaurus);
        }))
        files.push_back(thesaurus);
    // The lexicons are released before their files go.
    sc.Deactivate();
    // The list may hold empty paths, missing files and files stored elsewhere; these are passed
    // over. If the dialog is cancelled, the rollback restores the removed files from their copies.
    for (const std::u16string& f : files)
        if (ExistingFile(f) && IsInSpellcheckFolder(f))
            RecycleFile(f);
    for (size_t i = 0; i < m.Spellcheckers.size(); ++i)
        if (m.Spellcheckers[i].get() == &sc) {
            if (m.CaretSpellchecker == &sc)
                m.CaretSpellchecker = nullptr;
            // Destroys sc, so the reference must not be used from here on; the caret pointer was
            // cleared above for the same reason.
            m.Spellcheckers.erase(m.Spellcheckers.begin() + ptrdiff_t(i));
            break;
        }
    Selected = 0;
    RefreshAll();
}

void TSpellcheckEditForm::BtnClick(TButton* button)
{
    TSpellchecker* sc = SelectedSpellchecker();
    if (!sc)
        return;
    if (button == UninstallBtn) {
        Uninstall(*sc);
    } else if (button == AddUsrLexBtn || button == NewUsrLexBtn) {
        // An existing file is added as it is; a new one is created.
        const bool create = button == NewUsrLexBtn;
        const std::u16string path = ChooseDictionary(create);
        if (path.empty())
            return;
        sc->AddLexicon(path, create ? 2 : 1);
        // Selects the last user dictionary, where a newly added one is expected;
        // RefreshUserDictionaries clamps the index when it sets the list.
        SelectedUserLex = int(sc->Editable.size()) - 1;
        RefreshUserDictionaries();
    } else if (button == RmvUsrLexBtn) {
        if (SelectedUserLex >= 0 && size_t(SelectedUserLex) < sc->Editable.size())
            sc->RemoveLexicon(size_t(SelectedUserLex), true);
        SelectedUserLex = 0;
        RefreshUserDictionaries();
    } else if (button == EdtLexBtn) {
        sc->EditDictionary(SelectedUserLex);
    }
}

void ShowSpellcheckersDialog()
{
    GetSpellcheckManager();
    // A bracket of an earlier dialog of the same options dialog waits aside.
    TSpellBackup aside;
    const bool nested = ProofingSession.Backup.Open;
    if (nested) {
        // Moving may leave Open set in the source, and BeginSpellcheckerChanges would then return
        // without making copies; the fresh object prevents that.
        aside = std::move(ProofingSession.Backup);
        ProofingSession.Backup = TSpellBackup();
    }
    BeginSpellcheckerChanges();
    {
        std::unique_ptr<TSpellcheckEditForm> f(new TSpellcheckEditForm(nullptr));
        f->RefreshAll();
        // Anything but OK undoes the changes of this dialog alone, since the bracket now in place
        // was opened just above.
        if (ShowDialog(*f) != mrOk)
            RollBackSpellcheckerChanges();
    }
    // A nested bracket ends here and the outer one takes its place again. Otherwise the bracket
    // stays open on return, after OK as well as Cancel, and the caller has to commit it or roll it
    // back.
    if (nested) {
        CommitSpellcheckerChanges();
        ProofingSession.Backup = std::move(aside);
    }
}
