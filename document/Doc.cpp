/*
 * Builds and tears down an open document and answers questions about its paragraph stories, state
 * flags, modified mark and file name. The constructor makes the lists, pooled fragments and first
 * paragraph that the other methods work on, and the destructor gives them back in an order that
 * respects pointers between them. Stories share one paragraph list that StorySize cuts into runs,
 * so the list and the sizes must change together. Temporary flag changes go onto a stack and are
 * undone last first. The module start and end routines make and free globals and pools that
 * documents share.
 */
#include "document/Doc.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/DocFileState.h"
#include "document/DocModule.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "document/Tables.h"
#include "document/WordFrequencies.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "platform/Format.h"
#include "platform/Unicode.h"

TDocServices DocServices;
TCriticalEdit CriticalEdit;

// The default format of new documents as the options name it.
int32_t OptionSaveFormat()
{
    // Falls back to RTF both when no template options are loaded and when the stored name matches
    // none in the table.
    const TDefDocTemplates* t = LiveOptions().Templates;
    if (!t)
        return dfmtRtf;
    // The position in this table is the format code returned, so the order must match the dfmt
    // codes: "ODT" stands at 3, which is dfmtOdt.
    static const char* const Names[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
    for (int32_t i = 0; i <= dfmtText; ++i)
        if (t->DefDocFmt == Names[i])
            return i;
    return dfmtRtf;
}

int32_t OptionEncoding()
{
    // -1 is the answer when no load and save options exist.
    const TLoadSaveOptions* l = LiveOptions().LoadSave;
    return l ? l->TxtEncoding : -1;
}

std::u16string OptionUserName()
{
    const TGeneralOptions* g = LiveOptions().General;
    if (g && !g->UsrName.empty())
        return g->UsrName;
    return OptionsHooks().UserName();
}

namespace {

// Only counts up, so a serial is not handed on to a later document the way a freed address can be.
int32_t NextSerial = 1;

std::unordered_set<int32_t>& LiveSerials()
{
    // A local static is made on first use, so it exists however early the first document is
    // created.
    static std::unordered_set<int32_t> live;
    return live;
}
constexpr int FlagStackStartEntries = 16; // 32 bytes
constexpr int FindFragmentsFrom = 5;      // the first five are the selection fragments

// Indexed by the dfmt codes, so a new format needs its entry at the same position here.
const char16_t* const FormatExtensions[] = {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"};

// Frees the elements as well as the list, so it suits owning lists only. The pointer is cleared
// through the reference, which makes a second call do nothing.
void FreeObjectList(TList*& list)
{
    if (!list)
        return;
    list->FreeEachObject();
    delete list;
    list = nullptr;
}

template <class T>
void FreeObjectList(TListOf<T>& list)
{
    // The call below clears only this local copy, so the typed list has to be cleared separately
    // afterwards.
    TList* items = list;
    FreeObjectList(items);
    list = nullptr;
}

// Deletes the list without freeing the objects it refers to, for lists whose elements belong
// elsewhere or are plain numbers.
void DeleteList(TList*& list)
{
    delete list;
    list = nullptr;
}

}

// ---- creation and freeing ------------------------------------------------------------

bool IsDocSerialAlive(int32_t serial)
{
    return LiveSerials().count(serial) > 0;
}

TDoc::TDoc(bool withWindow)
{
    SetFlag(dfConstructing, true);
    Serial = NextSerial++;
    LiveSerials().insert(Serial);
    SaveFormat = OptionSaveFormat();
    if (SaveFormat < 0)
        SaveFormat = 1;
    SaveEncoding = OptionEncoding();

    WorkBuffers[0] = NewMemory();
    for (int i = 0; i < FindFragmentsFrom; ++i)
        Selections[i] = NewCompoundFragment();
    for (TList*& l : SelectionLists)
        l = NewList();
    Paragraphs = TListOf<TPar>(NewList());
    WorkList = NewList();
    WorkBuffers[1] = NewMemory();
    Shapes = TListOf<TShape>(NewList());
    Rows = TListOf<TTableRow>(NewList());
    StyleList = new TStyleList(this);
    Pages = TListOf<TPage>(NewList());
    Zoom = 100;
    DefaultTab = 720;
    FFlagStack = new uint16_t[FlagStackStartEntries];
    FFlagCapacity = FlagStackStartEntries;
    Work800 = NewMemorySized(800);
    Slots50 = NewList();
    Slots50->SetCount(50);
    ListOfLists = TListOf<TList>(NewList());
    CharFormatPool = NewMemory();

    OpeningTime = Now();
    AutoHyphenate = 1;
    HyphenationZone = 360;
    FieldCounts[0] = FieldCounts[1] = FieldCounts[2] = 1;

    TPar* first = NewParagraph(this);
    first->Format = DefaultParFormat;
    Paragraphs->Add(first);
    // Must agree with the one paragraph just added, since the story lookups count from these
    // sizes.
    StorySize[stMain] = 1;

    Sections = TListOf<TSection>(NewList());
    SectionRanges = TListOf<TSectionIndex>(NewList());
    EnsureDefaultSection(*this);

    // Every property is left undefined except the vertical script, so these formats carry that one
    // setting and nothing else.
    for (TCharFormat& f : NoteMarkFormat) {
        SetCharFormatUndefined(f);
        f[cpVertScript] = 1;
    }

    UndoHistory = TListOf<TOperation>(NewList());
    // The saved marker starts equal to the history position. The safe copy and backup markers
    // start at INT32_MIN, which no position in the list can equal.
    HistoryPos = -1;
    SavedMarker = -1;
    SafeCopyMarker = BackupMarker = INT32_MIN;
    PostActions[0] = new TPostActions;
    PostActions[1] = new TPostActions;
    for (TList*& l : MarkerLists)
        l = NewList();
    Markers = TListOf<TField>(NewList());
    DetachedMarkers = TListOf<TField>(NewList());
    Lists = TListOf<TAutoList>(NewList());
    SecondLists = NewList();

    for (int i = FindFragmentsFrom; i < 9; ++i)
        Selections[i] = NewCompoundFragment();
    SetFlag(dfNoWindow, true);
    Zoom = 100;

    // The window is created from a document that is only partly built: selections from 9 up, the
    // reveal lists and PaneData are still null, RecordsUndo is 0 and dfNoWindow is still on. Code
    // run by CreateDocForm must not count on them.
    if (withWindow) {
        Form = DocServices.CreateDocForm(this);
        SetFlag(dfNoWindow, false);
        SetFlag(dfHasWindow, true);
        RecordsUndo = 1;
    }

    for (int i = 9; i < SelectionCount; ++i)
        Selections[i] = NewCompoundFragment();
    for (TRevealedFormatting& r : Reveal) {
        for (TList*& l : r.Lists)
            l = NewList();
        r.Fragments = TListOf<TCompoundFragment>(NewList());
    }
    for (TList*& l : OccurrenceLists)
        l = NewList();
    PaneData = new TSplitView_PaneData;
    PaneData->SplitPosition = 5000;
    // Holds one NUL character, so its length is 1 and a test for an empty string does not catch
    // this state.
    SaveAsWebName.assign(1, u'\0'); // not set

    for (TDocFlag n : {dfSectionRangesStale, dfColumnWidthsStale, dfFieldIndexStale, dfStructureChanged})
        SetFlag(n, true);
    SetFlag(dfConstructing, false);
}

// Defined with the undo steps: a freed document leaves no open steps
// behind for a later document at its address.
void ForgetOperationStack(const TDoc* doc);

// The order of the steps matters: file handles go first, then listeners are told while the content
// still exists, then the window is deleted, and only after that the content it shows.
TDoc::~TDoc()
{
    // Done first, so IsDocSerialAlive already answers false for this document while the Closing
    // listeners run.
    LiveSerials().erase(Serial);
    ForgetOperationStack(this);
    if (FileHandle >= 0)
        ::close(FileHandle);
    FileHandle = -1;
    if (SafeCopyHandle >= 0)
        ::close(SafeCopyHandle);
    SafeCopyHandle = -1;
    // The safe copy lives only as long as the document object. Its handle was closed just above,
    // before the file is removed.
    if ((HasSafeCopy || Flag(dfHasSafeCopy)) && !SafeCopyName.empty())
        ::unlink(zrv::platform::Utf16ToUtf8(SafeCopyName).c_str()); // a failure leaves it behind

    DocEvents.Closing.Raise(*this);
    delete Form;
    Form = nullptr;

    DeleteList(WorkList);
    for (TList*& l : SelectionLists)
        DeleteList(l);
    for (TList*& l : MarkerLists)
        DeleteList(l);
    for (TList*& l : OccurrenceLists)
        DeleteList(l);
    // The inner lists are owned too, so each is deleted before the outer list that holds the
    // pointers to them.
    if (ListOfLists) {
        for (int i = ListOfLists->Count() - 1; i >= 0; --i)
            delete ListOfLists.At(i);
        delete static_cast<TList*>(ListOfLists);
        ListOfLists = nullptr;
    }
    DeleteList(Slots50);
    // Everything is freed even at exit, so leak checkers stay quiet.
    // Pages first: their line boxes still point at the paragraphs' lines.
    FreeObjectList(Pages);
    FreeTableCaches(*this);
    FreeObjectList(Paragraphs);

    delete PostActions[0];
    delete PostActions[1];
    PostActions[0] = PostActions[1] = nullptr;
    FreeObjectList(UndoHistory);
    delete EditState.Object();
    EditState = nullptr;
    delete WordFrequencies.Object();
    WordFrequencies = nullptr;
    delete BookmarkNames.Object();
    delete NamesList;
    delete IndexEntries;
    delete StyleList;
    StyleList = nullptr;
    FreeObjectList(Shapes);
    FreeObjectList(Rows);
    // A detached marker may also stand in Markers. Taking it out there first keeps the
    // FreeObjectList call on Markers below from freeing the same object a second time.
    if (DetachedMarkers) {
        for (int i = DetachedMarkers->Count() - 1; i >= 0; --i)
            if (Markers)
                Markers->Remove(DetachedMarkers->Get(i));
        FreeObjectList(DetachedMarkers);
    }
    FreeObjectList(Markers);
    FreeObjectList(Lists);
    FreeObjectList(SecondLists);
    FreeObjectList(Sections);
    FreeObjectList(SectionRanges);
    delete Props;
    delete View.Object();

    // Fragments come from a pool, so they are released to it and not deleted here.
    for (TCompoundFragment*& f : Selections) {
        ReleaseCompoundFragment(f);
        f = nullptr;
    }
    for (TCompoundFragment*& f : LateFragments) {
        ReleaseCompoundFragment(f);
        f = nullptr;
    }
    for (TRevealedFormatting& r : Reveal) {
        if (r.Fragments) {
            for (int i = r.Fragments->Count() - 1; i >= 0; --i)
                ReleaseCompoundFragment(r.Fragments.At(i));
            // The released fragments no longer belong to this list, so it is emptied before it is
            // deleted.
            r.Fragments->SetCount(0);
        }
        for (TList*& l : r.Lists)
            DeleteList(l);
        delete static_cast<TList*>(r.Fragments);
        r.Fragments = nullptr;
    }
    delete PaneData;
    PaneData = nullptr;
    delete WorkBuffers[0];
    delete WorkBuffers[1];
    delete Work800;
    delete CharFormatPool;
    delete[] FFlagStack;
    // The bracket is a global, and without this it would go on pointing at a freed document.
    if (CriticalEdit.Doc == this)
        CriticalEdit.Doc = nullptr;
}

TDoc* NewDocWithForm()
{
    return new TDoc(true);
}

TDoc* NewDocWithoutForm()
{
    return new TDoc(false);
}

TPar* NewParagraph(TDoc* doc)
{
    return new TPar(doc);
}

void TDoc::SetDefaultTab(int32_t twips)
{
    DefaultTab = UsableDefaultTab(twips);
}

// ---- stories ------------------------------------------------------------------------------

int32_t TDoc::ParCount() const
{
    return Paragraphs ? Paragraphs->Count() : 0;
}

TPar* TDoc::Par(int32_t index) const
{
    return Paragraphs.At(index);
}

int TDoc::StoryOfParagraph(int32_t index) const
{
    // Adds up the story sizes until the running end passes the index. With sizes 10, 2, 0, 3,
    // index 11 is not below 10 but is below 12, so it is a footnote paragraph; the empty endnote
    // story can never match. An index beyond the first three stories counts as headers, with no
    // check against the end of the list.
    int32_t end = 0;
    for (int s = stMain; s < stHeaders; ++s) {
        end += StorySize[s];
        if (index < end)
            return s;
    }
    return stHeaders;
}

bool TDoc::IsNoteParagraph(int32_t index) const
{
    const int s = StoryOfParagraph(index);
    return s == stFootnotes || s == stEndnotes;
}

int32_t TDoc::StoryFirstParagraph(int story) const
{
    int32_t first = 0;
    for (int s = 0; s < story; ++s)
        first += StorySize[s];
    return first;
}

int32_t TDoc::StoryLastParagraph(int story) const
{
    // For an empty story this is one less than its first paragraph, so a loop from first to last
    // runs zero times. With 10 main paragraphs and no footnotes, the footnote story goes from 10
    // to 9.
    return StoryFirstParagraph(story) + StorySize[story] - 1;
}

int32_t TDoc::GetParLength(int32_t index) const
{
    // The result of Par is used unchecked, so the index must name an existing paragraph.
    return Par(index)->Length;
}

// ---- state flags ----------------------------------------------------------------------------

void TDoc::PushFlag(TDocFlag n, bool value)
{
    // A full stack doubles, from 16 entries to 32 and so on. The old entries are copied before
    // their array is deleted.
    if (FFlagCount == FFlagCapacity) {
        auto* grown = new uint16_t[size_t(FFlagCapacity) * 2];
        std::copy(FFlagStack, FFlagStack + FFlagCount, grown);
        delete[] FFlagStack;
        FFlagStack = grown;
        FFlagCapacity *= 2;
    }
    // One entry packs the flag number into the low 15 bits and its old value into the top bit.
    // Flag 5 that was on is stored as 0x8005, and PopFlag turns that back into number 5 and value
    // 1. Flag numbers must therefore stay below 0x8000.
    FFlagStack[FFlagCount++] = uint16_t(n | (Flags[n] ? 0x8000 : 0));
    Flags[n] = value ? 1 : 0;
}

void TDoc::PushFlagOn(TDocFlag n)
{
    PushFlag(n, true);
}

void TDoc::PushFlagOff(TDocFlag n)
{
    PushFlag(n, false);
}

void TDoc::PushFlagsOn(TDocFlag a, TDocFlag b)
{
    PushFlagOn(a);
    PushFlagOn(b);
}

void TDoc::PopFlag()
{
    if (FFlagCount == 0) // an unbalanced pop must not read below the stack
        return;
    const uint16_t e = FFlagStack[--FFlagCount];
    Flags[e & 0x7FFF] = (e & 0x8000) ? 1 : 0;
}

void TDoc::PopFlags(int n)
{
    // Restores in reverse order of pushing, so a flag pushed twice ends with the value it had
    // before the first push. A count of 0 or less does nothing.
    while (n-- > 0)
        PopFlag();
}

void TDoc::EnterCriticalEdit()
{
    // Doc names the document that entered last. Leaving lowers only Depth and keeps Doc, so Depth
    // above 0 is what tells that a bracket is open.
    CriticalEdit.Doc = this;
    ++CriticalEdit.Depth;
}

void TDoc::LeaveCriticalEdit()
{
    // A leave without a matching enter is ignored, so Depth cannot become negative and spoil the
    // next bracket.
    if (CriticalEdit.Depth > 0)
        --CriticalEdit.Depth;
}

void TDoc::SetModified(bool value)
{
    const uint8_t v = value ? 1 : 0;
    // Listeners hear only real changes. The new value is stored before the event is raised, so
    // they can read it from the document.
    if (Modified == v)
        return;
    Modified = v;
    DocEvents.ModifiedChanged.Raise(*this);
}

bool TDoc::IsModifiedOrNew() const
{
    return Modified || Flag(dfNewNeverSaved);
}

bool TDoc::IsTemplate() const
{
    // The answer comes from where the file lies, not from the Template field. A document never
    // saved or without a name is no template.
    if (Flag(dfNewNeverSaved) || FileName.empty())
        return false;
    const std::u16string folder = DocServices.TemplatesFolder();
    // An empty folder name is ruled out first, because it would be a prefix of every file name.
    // The comparison is exact, including upper and lower case.
    return !folder.empty() && FileName.size() > folder.size() && FileName.compare(0, folder.size(), folder) == 0;
}

// ---- names ----------------------------------------------------------------------------------

std::u16string TDoc::GetDisplayFileName() const
{
    if (IsDaridoZoda)
        if (std::u16string path = DocServices.DaridoZodaPath(); !path.empty())
            return path;
    return FileName;
}

std::u16string TDoc::MakeUntitledName() const
{
    const std::u16string folder = DocServices.DefaultDocumentsFolder();
    // Keeps the index inside FormatExtensions even if SaveFormat holds a code outside the table.
    const int32_t fmt = std::clamp<int32_t>(SaveFormat, dfmtRtf, dfmtText);
    for (int32_t i = 0;; ++i) {
        int32_t& next = ProgramState().UntitledCounter;
        // The first 100 tries take the process-wide counter, which covers all of 1 to 99; later
        // tries use i itself, so 100, 101 and up, and the search can go on past a full range. A
        // counter of 7 gives "Doc07" plus the extension.
        const int32_t number = i < 100 ? next : i;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%.2d", int(number));
        std::u16string name = folder + u"Doc" + zrv::platform::Utf8ToUtf16(digits) + FormatExtensions[fmt];
        // Advances on every try, also a rejected one, so the next call starts after the last
        // number tried. After 99 it returns to 1.
        if (++next > 99)
            next = 1;
        if (!DocServices.FindOpenDocument(name))
            return name;
    }
}

namespace {

bool IsFileNameForbidden(char16_t c)
{
    // The loaded character set decides when there is one; the literal list serves only until then.
    if (FileNameCharSet)
        return FileNameCharSet->Contains(c);
    return std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos;
}

}

std::u16string SanitizeFileName(std::u16string_view text, bool keepInvalid)
{
    std::u16string s(text);
    // Each bad character becomes one space, so inner gaps can widen, while bad characters at the
    // ends vanish in the trim below. "?Plan: A?" gives "Plan  A" with two spaces.
    for (char16_t& c : s) {
        if (c < 0x20)
            c = u' ';
        else if (!keepInvalid && IsFileNameForbidden(c))
            c = u' ';
    }
    const size_t b = s.find_first_not_of(u' ');
    if (b == std::u16string::npos)
        return {};
    const size_t e = s.find_last_not_of(u' ');
    return s.substr(b, e - b + 1);
}

namespace {

// A name of a file in a folder must not climb out of it or hide itself.
std::u16string StripLeadingDots(std::u16string s)
{
    // Dots and spaces are skipped in any mix, so ". .notes" becomes "notes", and a name made only
    // of them becomes empty.
    const size_t b = s.find_first_not_of(u". ");
    return b == std::u16string::npos ? std::u16string() : s.substr(b);
}

}

std::u16string TDoc::ProposeFileName(const std::u16string& defaultPath, bool keepInvalid)
{
    std::u16string text;
    const int32_t last = StoryLastParagraph(stMain);
    // Takes the first sentence of the first main-text paragraph that yields any text. A sentence
    // made only of end marks, such as "...", is emptied below and the search moves on to the next
    // paragraph.
    for (int32_t p = StoryFirstParagraph(stMain); p <= last && text.empty(); ++p) {
        TPar* par = Par(p);
        if (par->Length <= 1)
            continue;
        TDocRange sentence;
        GetSentenceRange(*this, TDocPos{p, 0}, sentence);
        // The offsets are held within this paragraph, and the end not before the start, so the
        // copy below cannot read outside its text.
        const int32_t start = std::clamp(sentence.Start.Offset, 0, par->Length);
        const int32_t end = std::clamp(sentence.End.Offset, start, par->Length);
        if (start == end)
            continue;
        const char16_t* t = par->GetText();
        text.assign(t + start, t + end);
        // GetText only lends the text, so it is given back once the copy is made.
        par->ReleaseText();
        while (!text.empty() && (text.back() == u'!' || text.back() == u'.' || text.back() == u'?'))
            text.pop_back();
    }
    text = SanitizeFileName(text, keepInvalid);
    if (!keepInvalid)
        text = StripLeadingDots(text);
    if (text.empty())
        return defaultPath;
    if (keepInvalid)
        return text; // for display only
    const size_t slash = defaultPath.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"" : defaultPath.substr(0, slash + 1);
    // The extension is looked for in the name alone, so a dot in a folder name is not mistaken for
    // it.
    const std::u16string nameOnly = defaultPath.substr(folder.size());
    const size_t dot = nameOnly.rfind(u'.');
    const std::u16string ext = dot == std::u16string::npos ? u"" : nameOnly.substr(dot);
    // The name gets at most 100 units, and less when folder and extension leave less of 256. A
    // folder of 200 and an extension of 4 leave 52.
    const int64_t room = std::min<int64_t>(100, 256 - int64_t(folder.size()) - int64_t(ext.size()));
    if (room <= 0)
        return defaultPath;
    text.resize(std::min(text.size(), size_t(room)));
    // The cut may fall between the two halves of a surrogate pair; a leading half left at the end
    // is dropped.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.pop_back(); // never half a character
    // Cleaned again because the cut can leave a space at the end.
    text = StripLeadingDots(SanitizeFileName(text, false));
    if (text.empty())
        return defaultPath;
    return folder + text + ext;
}

void TDoc::InitNewDocument()
{
    Author = OptionUserName();
    LastAuthor = Author;
    CreationTime = Now();
    RevisionTime = CreationTime;

    // These flags are on only while the document is being prepared. They are written directly and
    // not pushed, so at the end they are off whatever they were before.
    for (TDocFlag n : {dfScrollOriginOnly, dfControlsArranged, dfNoZoomRepaint, dfNoWindow, dfKeepView})
        SetFlag(n, true);
    for (TDocFlag n : {dfCaretMayShow, dfNoPagination})
        SetFlag(n, false);
    TPar* first = Par(0);
    // The constructor adds its paragraph without an end mark, so it gets one here. A paragraph
    // that already has content is left alone.
    if (first->Length == 0) {
        first->AppendCode(cpSize, 20);
        first->AppendCode(icSpecial, scParMark);
    }
    DocServices.PrepareNewDocument(this);
    // Set after the preparation. From here dfNewNeverSaved makes IsModifiedOrNew true and
    // IsTemplate false, even though Modified itself is untouched.
    for (TDocFlag n : {dfNewDocument9, dfCaretMayShow, dfUntouched, dfNewDocument7, dfNewNeverSaved, dfNewDocument52})
        SetFlag(n, true);
    for (TDocFlag n : {dfScrollOriginOnly, dfControlsArranged, dfNoZoomRepaint, dfNoWindow, dfKeepView})
        SetFlag(n, false);
}

// ---- module start and end ----------------------------------------------------------------------

TList* MarkerIndexList = nullptr;

void DocumentModuleStart(uint16_t userLanguage)
{
    InitPresetFormats(userLanguage);
    FragmentPoolSlots(); // creates the pool
    TabManager();
    // The check lets a repeated start keep the existing list. The null entry takes index 0, so
    // real entries begin at 1.
    if (!MarkerIndexList) {
        MarkerIndexList = NewList();
        MarkerIndexList->Add(nullptr);
    }
}

void EmptyDocumentPools()
{
    DocServices.EmptyLayoutPools();
    EmptyFragmentPool();
}

void DocumentModuleEnd()
{
    EmptyDocumentPools();
    FreeTabManager();
    delete MarkerIndexList;
    // Cleared so that a later DocumentModuleStart builds the list anew.
    MarkerIndexList = nullptr;
    delete TypingAnimationBitmap;
    TypingAnimationBitmap = nullptr;
}
