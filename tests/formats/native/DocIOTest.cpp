#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/Lists.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "formats/native/DocLoader.h"
#include "foundation/Program.h"
#include "platform/CompoundFile.h"
#include "formats/native/DocSaver.h"
#include "formats/native/ParItems.h"
#include "formats/native/PlainText.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "tests/formats/native/NativeTestUtil.h"

using namespace zrv::test;

namespace {

bool Open(TDoc* doc, const std::string& path, TDocFormat format = dfmtDetect)
{
    TDocOpeningOptions o;
    o.FileName = U(path);
    o.Format = format;
    return doc->Open(o);
}

uint8_t Save(TDoc* doc, TDocFormat format = dfmtText, uint8_t flags = 0)
{
    TDocSavingOptions s;
    s.Format = format;
    s.Flags = flags;
    s.Encoding = teUtf8;
    GetWholeDocRange(doc, s.Range);
    return doc->SaveToFile(s);
}

size_t EntriesIn(const std::string& dir) { return size_t(std::distance(std::filesystem::directory_iterator(dir), {})); }

void SetText(TDoc* doc, std::initializer_list<std::pair<int, int32_t>> codesBefore, const std::u16string& text)
{
    while (doc->ParCount() > 1) {
        delete doc->Par(doc->ParCount() - 1);
        doc->Paragraphs->DeleteLast();
    }
    doc->StorySize[stMain] = 1;
    TPar* p = doc->Par(0);
    p->Content.Clear();
    p->Length = 0;
    for (auto [code, arg] : codesBefore) p->AppendCode(uint8_t(code), arg);
    p->AppendText(text);
    p->AppendCode(icSpecial, scParMark);
}

}

TEST(DocIO, MissingFileAsksRetryOrCancel)
{
    MessageScript script;
    MessageScript::Answers = {mrRetry, mrCancel};
    ScopedDoc doc;
    std::string path = ScratchDir() + "/nothing.txt";
    EXPECT_FALSE(Open(doc.Doc, path));
    ASSERT_EQ(MessageScript::Seen.size(), 2u);
    EXPECT_EQ(MessageScript::Seen[0].Text, "Cannot open file \"" + path + "\".");
    EXPECT_EQ(MessageScript::Seen[0].Kind, mkError);
    EXPECT_FALSE(DocFileState(doc.Doc).Loading);
    EXPECT_EQ(doc->FileHandle, -1);
}

TEST(DocIO, FileInUseOpensFromWorkingCopy)
{
    std::string path = ScratchDir() + "/locked.txt";
    WriteBytes(path, "locked text");
    int other = ::open(path.c_str(), O_RDWR);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    {
        MessageScript script;
        MessageScript::Answers = {mrNo};
        ScopedDoc doc;
        EXPECT_FALSE(Open(doc.Doc, path));
        ASSERT_EQ(MessageScript::Seen.size(), 1u);
        EXPECT_EQ(MessageScript::Seen[0].Number, 0);
        EXPECT_EQ(MessageScript::Seen[0].Text, "File \"" + path + "\" is used by another program. Make a copy?");
    }
    {
        MessageScript script;
        MessageScript::Answers = {mrYes};
        ScopedDoc doc;
        ASSERT_TRUE(Open(doc.Doc, path));
        EXPECT_TRUE(DocFileState(doc.Doc).WorkingCopy);
        EXPECT_EQ(doc->FileHandle, -1);           // no handle kept for a copy
        EXPECT_EQ(DocFileState(doc.Doc).FileSizeAtOpening, 0);
        EXPECT_EQ(DocText(doc.Doc), u"locked text\x02|");
        EXPECT_EQ(doc->FileName, U(path));
    }
    ::close(other);
}

TEST(DocIO, ReadErrorIsReported)
{
    MessageScript script;
    std::string path = ScratchDir() + "/short.txt";
    WriteBytes(path, "only a few bytes");
    ScopedDoc doc;
    TDocOpeningOptions o;
    o.FileName = U(path);
    doc->FileHandle = ::open(path.c_str(), O_RDONLY);
    TDocLoader loader(doc.Doc, o);
    loader.FileSize = 100000; // more than the file holds
    loader.ReadPath = o.FileName;
    EXPECT_THROW(FillInputBuffer(loader), EDocReadError);
    ASSERT_EQ(MessageScript::Seen.size(), 1u);
    EXPECT_EQ(MessageScript::Seen[0].Text, "Error reading file \"" + path + "\".");
}

TEST(DocIO, ReaderFailureShowsOpeningError)
{
    MessageScript script;
    std::string path = ScratchDir() + "/a.rtf";
    WriteBytes(path, "{\\rtf1 text}");
    ScopedDoc doc;
    // No RTF reader installed: the reader fails.
    EXPECT_FALSE(Open(doc.Doc, path));
    ASSERT_EQ(MessageScript::Seen.size(), 1u);
    EXPECT_EQ(MessageScript::Seen[0].Text, "Error opening document \"" + path + "\".");
    EXPECT_EQ(doc->FileHandle, -1);
}

TEST(DocIO, SaveReplacesFileAndKeepsHandle)
{
    MessageScript script;
    std::string dir = ScratchDir();
    std::string path = dir + "/doc.txt";
    WriteBytes(path, "old\r\ncontent");
    ScopedDoc doc;
    ASSERT_TRUE(Open(doc.Doc, path));
    EXPECT_GE(doc->FileHandle, 0);
    SetText(doc.Doc, {}, u"new");
    doc->SetModified(true);
    ASSERT_EQ(Save(doc.Doc), 0);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(EntriesIn(dir), 1u); // no temporary file left behind
    EXPECT_GE(doc->FileHandle, 0);
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(doc->FileFormat, dfmtText);
    // The kept handle is the new file, locked against another writer.
    int other = ::open(path.c_str(), O_RDWR);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

// What a successful save records: the clip library is told of its files but they
// enter no recent list; the clipboard bank saved elsewhere stays modified; a
// document with its own view settings has them stored around the writer.
TEST(DocIO, SaveBookkeepingForClipLibraryBankAndOwnViewSettings)
{
    MessageScript script;
    static std::vector<std::string> events;
    static std::string libraryDir, bankPath;
    events.clear();
    libraryDir = ScratchDir() + "/library";
    std::filesystem::create_directories(libraryDir);
    bankPath = ScratchDir() + "/bank.rtf";
    DocIOHooks.AddRecentFile = [](const std::u16string& p) { events.push_back("recent " + zrv::platform::Utf16ToUtf8(p)); };
    DocIOHooks.IsInClipLibraryFolder = [](const std::u16string& p) {
        return zrv::platform::Utf16ToUtf8(p).rfind(libraryDir + "/", 0) == 0;
    };
    DocIOHooks.ClipLibraryChanged = [] { events.push_back("library changed"); };
    DocIOHooks.StoreViewSettings = [](TDoc*) { events.push_back("store view"); };
    DocIOHooks.RestoreViewSettings = [](TDoc*) { events.push_back("restore view"); };
    const auto savedBankPath = DocServices.DaridoZodaPath;
    DocServices.DaridoZodaPath = [] { return U(bankPath); };
    DocIOHooks.WriteRtf = [](TDocSaver& s) {
        events.push_back("write");
        WriteBlock(s, "{\\rtf1}", 7);
        return uint8_t(0);
    };
    struct TCase {
        std::string Path;
        bool Bank, OwnView;
        std::vector<std::string> Events;
        bool StaysModified;
        TDocFormat Format;   // the document's format afterwards
    };
    const std::string clip = libraryDir + "/clip.rtf", other = ScratchDir() + "/other.rtf";
    const TCase cases[] = {
        {clip, false, false, {"write", "library changed"}, false, dfmtText},
        {other, false, true, {"store view", "write", "restore view", "recent " + other}, false, dfmtRtf},
        {bankPath, true, false, {"write"}, false, dfmtText},
        {other, true, false, {"write", "recent " + other}, true, dfmtText},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path + (c.Bank ? " bank" : ""));
        events.clear();
        ScopedDoc doc;
        SetText(doc.Doc, {}, u"x");
        doc->FileName = U(c.Path);
        doc->FileFormat = dfmtText;
        doc->IsDaridoZoda = c.Bank;
        DocFileState(doc.Doc).OwnViewSettings = c.OwnView;
        doc->SetModified(true);
        ASSERT_EQ(Save(doc.Doc, dfmtRtf), 0);
        EXPECT_EQ(events, c.Events);
        EXPECT_EQ(doc->Modified != 0, c.StaysModified);
        EXPECT_EQ(doc->FileFormat, c.Format);
        EXPECT_EQ(ReadBytes(c.Path), "{\\rtf1}");
        doc->IsDaridoZoda = false;
    }
    DocServices.DaridoZodaPath = savedBankPath;
    DocIOHooks = TDocIOHooks();
}

TEST(DocIO, WriteErrorRetryAndCancel)
{
    std::string dir = ScratchDir();
    std::string path = dir + "/big.txt";
    WriteBytes(path, "original");
    std::u16string text(300000, u'w');
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (bool retryThenSucceed : {false, true}) {
        SCOPED_TRACE(retryThenSucceed);
        MessageScript script;
        ScopedDoc doc;
        doc->FileName = U(path);
        SetText(doc.Doc, {}, text);
        doc->SetModified(true);
        struct rlimit low = saved;
        low.rlim_cur = 100000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
        if (retryThenSucceed) {
            MessageScript::Answers = {mrRetry};
            MessageScript::OnFileAccessError = [&saved] { ::setrlimit(RLIMIT_FSIZE, &saved); };
        }
        uint8_t result = Save(doc.Doc);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ASSERT_GE(MessageScript::Seen.size(), 1u);
        EXPECT_EQ(MessageScript::Seen[0].Number, 101); // "Error writing file", Retry and Cancel
        if (retryThenSucceed) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(ReadBytes(path).size(), text.size());
            EXPECT_FALSE(doc->Modified);
        } else {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(ReadBytes(path), "original"); // the old file stays whole
            EXPECT_TRUE(doc->Modified);
        }
        EXPECT_EQ(EntriesIn(dir), 1u);
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST(DocIO, CannotCreateFileIsReported)
{
    MessageScript script;
    ScopedDoc doc;
    std::string path = ScratchDir() + "/missing/folder/x.txt";
    doc->FileName = U(path);
    EXPECT_EQ(Save(doc.Doc), 2);
    ASSERT_EQ(MessageScript::Seen.size(), 1u);
    EXPECT_EQ(MessageScript::Seen[0].Number, 100);
    EXPECT_EQ(MessageScript::Seen[0].Text, path);
}

TEST(DocIO, WriterDispatchByFormat)
{
    MessageScript script;
    static std::vector<int> calls;
    calls.clear();
    DocIOHooks.WriteRtf = [](TDocSaver& s) { calls.push_back(s.Options.Format); WriteBlock(s, "{\\rtf1}", 7); FlushOutput(s); return uint8_t(0); };
    DocIOHooks.WriteDoc = [](TDocSaver&) { calls.push_back(100); return uint8_t(0); };
    DocIOHooks.WriteHtml = [](TDocSaver&) { calls.push_back(200); return uint8_t(0); };
    ScopedDoc doc;
    TMemory m;
    for (auto [format, flags] : std::vector<std::pair<int, uint8_t>>{{dfmtWri, 0}, {dfmtOdt, 0}, {dfmtRtf, 0}, {dfmtDoc, 0}, {dfmtText, sfSaveAsWeb}}) {
        TDocSavingOptions s;
        s.Destination = 1;
        s.Memory = &m;
        s.Format = format;
        s.Flags = flags;
        GetWholeDocRange(doc.Doc, s.Range);
        EXPECT_EQ(doc.Doc->SaveToFile(s), 0);
    }
    DocIOHooks = TDocIOHooks();
    EXPECT_EQ(calls, (std::vector<int>{dfmtWri, dfmtOdt, dfmtRtf, 100, 200}));
    EXPECT_EQ(std::string(m.AnsiText()), "{\\rtf1}{\\rtf1}{\\rtf1}");
    // A writer that is not there fails the save.
    TDocSavingOptions s;
    s.Destination = 1;
    s.Memory = &m;
    s.Format = dfmtDocx;
    EXPECT_EQ(doc.Doc->SaveToFile(s), 2);
}

TEST(DocIO, FormatLossAskedOncePerDocument)
{
    MessageScript script;
    ScopedDoc doc;
    doc->FileName = u"/tmp/x.rtf";
    SetText(doc.Doc, {}, u"plain ");
    TPar* p = doc->Par(0);
    p->Content.SetLength(p->Content.Length() - InlineCodeSize);
    --p->Length;
    p->AppendCode(cpBold, 1);
    p->AppendText(u"bold");
    p->AppendCode(cpBold, 0);
    p->AppendCode(icSpecial, scParMark);
    EXPECT_TRUE(LosesFormatting(doc.Doc, nullptr, dfmtText));
    EXPECT_FALSE(LosesFormatting(doc.Doc, nullptr, dfmtRtf));
    EXPECT_FALSE(doc.Doc->ConfirmFormatLoss(nullptr, dfmtRtf));
    EXPECT_TRUE(MessageScript::Seen.empty());

    MessageScript::Answers = {mrYes};
    EXPECT_FALSE(doc.Doc->ConfirmFormatLoss(nullptr, dfmtText));
    ASSERT_EQ(MessageScript::Seen.size(), 1u);
    EXPECT_EQ(MessageScript::Seen[0].Number, 2);
    EXPECT_EQ(MessageScript::Seen[0].Text,
              "\"/tmp/x.rtf\" contains formatting which will be lost as a result of saving as \"Plain Text\".\r\r"
              "Press \"Yes\" to save in format \"Plain Text\".\r\rPress \"No\" to select another format.");
    EXPECT_FALSE(doc.Doc->ConfirmFormatLoss(nullptr, dfmtText));
    EXPECT_EQ(MessageScript::Seen.size(), 1u); // not asked again

    // Formats that cannot be written are refused with an information box.
    for (TDocFormat f : {dfmtOdt, dfmtWri}) {
        MessageScript s2;
        EXPECT_TRUE(doc.Doc->ConfirmFormatLoss(nullptr, f));
        ASSERT_EQ(MessageScript::Seen.size(), 1u);
        EXPECT_EQ(MessageScript::Seen[0].Kind, mkInformation);
        EXPECT_EQ(MessageScript::Seen[0].Text, std::string("This version of Scrivora doesn't support saving documents in the \"") +
                                                   DocFormatName(f) + "\" format. Please choose another format.");
    }
}

TEST(DocIO, LosesFormattingCases)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int32_t>> codes;
        bool loses;
    } cases[] = {
        {"plain", {}, false},
        {"whole paragraph bold: nothing mixed", {{cpBold, 1}}, false},
        {"a tab is a special character", {{icSpecial, scTab}}, true},
        {"a marker", {{icMarkStart, 1}}, true},
        {"an inline object", {{icObject, 1}}, true},
    };
    for (const Case& c : cases) {
        ScopedDoc doc;
        SetText(doc.Doc, {}, u"");
        TPar* p = doc->Par(0);
        p->Content.Clear();
        p->Length = 0;
        for (auto [code, arg] : c.codes) p->AppendCode(uint8_t(code), arg);
        p->AppendText(u"text");
        p->AppendCode(icSpecial, scParMark);
        EXPECT_EQ(LosesFormatting(doc.Doc, nullptr, dfmtText), c.loses) << c.name;
    }
    ScopedDoc doc;
    SetText(doc.Doc, {}, u"centred");
    SetParAttr(doc->Par(0)->Format, ppAlign, paCenter);
    EXPECT_TRUE(LosesFormatting(doc.Doc, nullptr, dfmtText));
}

TEST(DocSaver, OutputLayer)
{
    std::string path = ScratchDir() + "/out.bin";
    ScopedDoc doc;
    for (int32_t n : {100000, 99999}) {
        TDocSavingOptions o;
        TDocSaver saver(doc.Doc, o);
        saver.OutputHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(saver.OutputBuffer->Length(), OutputBufferSize);
        WriteByte(saver, 'a');
        WriteWord(saver, 0x6362);
        std::string block(size_t(n), 'z');
        saver.NeedDelimiter = true;
        WriteBlock(saver, block.data(), n);
        EXPECT_TRUE(saver.NeedDelimiter); // a block leaves it
        WriteByte(saver, 'e');
        EXPECT_FALSE(saver.NeedDelimiter);
        EXPECT_EQ(saver.OutputBuffer->Length(), 100000);
        FlushOutput(saver);
        EXPECT_EQ(saver.BytesFlushed, 3 + n + 1);
        ::close(saver.OutputHandle);
        EXPECT_EQ(ReadBytes(path), "abc" + block + "e");
    }
    // Memory destination: appended, no file touched.
    TMemory m;
    m.AddAnsiText("x");
    TDocSavingOptions o;
    o.Destination = 1;
    o.Memory = &m;
    TDocSaver saver(doc.Doc, o);
    WriteWord(saver, 0x4241);
    WriteBlock(saver, "cd", 2);
    FlushOutput(saver);
    EXPECT_EQ(std::string(m.AnsiText()), "xABcd");
    EXPECT_EQ(saver.BytesFlushed, 0);
}

TEST(DocSaver, UsedColors)
{
    ScopedDoc doc;
    {
        TDocSavingOptions o;
        TDocSaver saver(doc.Doc, o);
        MarkUsedResources(saver);
        EXPECT_EQ(saver.UsedColors, std::vector<int32_t>{ColorAuto});
    }
    SetText(doc.Doc, {{cpColor, 0x0000FF}, {cpUnderlineColor, ColorAuto}, {cpHighlight, 0x00FF00}, {cpColor, 0x0000FF}}, u"x");
    TDocSavingOptions o;
    TDocSaver saver(doc.Doc, o);
    MarkUsedResources(saver);
    EXPECT_EQ(saver.UsedColors, (std::vector<int32_t>{ColorAuto, 0x0000FF, 0x00FF00}));
}

TEST(DocLoader, AddParToListFindsTheLastListWithTheIdentifier)
{
    ScopedDoc doc;
    TDocOpeningOptions o;
    TDocLoader loader(doc.Doc, o);
    auto* a = new TAutoList;
    auto* b = new TAutoList;
    a->ListId = b->ListId = 42;
    doc->Lists->Add(a);
    doc->Lists->Add(b);
    EXPECT_TRUE(AddParToList(loader, 42, 3));
    EXPECT_FALSE(AddParToList(loader, 7, 4));
    EXPECT_TRUE(a->OverrideNumbers.empty());
    EXPECT_EQ(b->OverrideNumbers, std::vector<int32_t>{3});
}

TEST(DocLoader, SmallOperations)
{
    EXPECT_EQ(MapToggleValue(129), 127);
    EXPECT_EQ(MapToggleValue(128), 128);
    EXPECT_EQ(NormalizeLanguageId(0, 1033), 1033);
    EXPECT_EQ(NormalizeLanguageId(7, 1033), 1031);
    EXPECT_EQ(NormalizeLanguageId(300, 1033), 1024);
    EXPECT_EQ(NormalizeLanguageId(1049, 1033), 1049);
    EXPECT_EQ(NormalizePathSeparators(u"a/b\\\\c//d"), u"a\\b\\c\\d");
    const uint8_t bytes[] = {'a', 'b', 0xA0, 'c'};
    EXPECT_EQ(CountPlainTextBytes(bytes, 4), 2);
    EXPECT_EQ(CountPlainTextBytes(reinterpret_cast<const uint8_t*>("ab{c"), 4), 2);
    EXPECT_EQ(CountPlainTextBytes(reinterpret_cast<const uint8_t*>("abc"), 3), 3);

    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"PAGE \\* FORMATVERBINDEN", u"PAGE \\* MERGEFORMAT"},
        {u"PAGE \\* \"FORMATVERBINDEN\"", u"PAGE \\* \"FORMATVERBINDEN\""},
        {u"SEQ x \\* Arabisch \\* Initial", u"SEQ x \\* Arabic \\* Caps"},
        {u"alphabetique", u"alphabetique"}, // the run that reaches the start stays
        {u"X \\* alfab\u00e9tico", u"X \\* alphabetic"},
        {u"X \\* Arabische", u"X \\* Arabische"},
    };
    for (const Case& c : cases) {
        std::u16string code = c.in;
        TranslateFieldCode(code);
        EXPECT_EQ(code, c.out);
    }
}

TEST(DocLoader, ParStartsWithMarker)
{
    ScopedDoc doc;
    TDocOpeningOptions o;
    TDocLoader loader(doc.Doc, o);
    loader.CurPar = doc->Par(0);
    loader.CurPar->Content.Clear();
    loader.CurPar->Length = 0;
    loader.CurPar->AppendCode(cpBold, 1);
    loader.CurPar->AppendCode(icMarkStart, 7);
    loader.CurPar->AppendCode(icMarkStart, 9);
    AppendChar(loader, u'x');
    loader.CurPar->AppendCode(icMarkStart, 11);
    EXPECT_TRUE(ParStartsWithMarker(loader, 7));
    EXPECT_TRUE(ParStartsWithMarker(loader, 9));
    EXPECT_FALSE(ParStartsWithMarker(loader, 11)); // after the first text unit
    EXPECT_EQ(loader.CurPar->Length, 1);
}

TEST(DocLoader, ClashingBookmarkNames)
{
    struct Taken {
        std::vector<std::u16string> names;
        static bool Test(void* c, const std::u16string& n)
        {
            auto& v = static_cast<Taken*>(c)->names;
            return std::find(v.begin(), v.end(), n) != v.end();
        }
    };
    Taken taken{{u"Intro", u"Intro_zrv1"}};
    int32_t counter = 0;
    EXPECT_EQ(ClashFreeBookmarkName(u"Intro", counter, Taken::Test, &taken), u"Intro_zrv2");
    counter = 0;
    taken.names = {u"Intro"};
    EXPECT_EQ(ClashFreeBookmarkName(u"Intro", counter, Taken::Test, &taken), u"Intro_zrv1");
    // A second clash in the same pass takes the next number.
    EXPECT_EQ(ClashFreeBookmarkName(u"Other", counter, Taken::Test, &taken), u"Other_zrv2");
    // A later pass: the old suffix goes, the counter starts again and skips taken names.
    counter = 0;
    taken.names = {u"Intro_zrv1"};
    EXPECT_EQ(ClashFreeBookmarkName(u"Intro_zrv1", counter, Taken::Test, &taken), u"Intro_zrv2");
    counter = 0;
    EXPECT_EQ(ClashFreeBookmarkName(u"a_zrv0", counter, nullptr, nullptr), u"a_zrv0_zrv1"); // 0 is no suffix
    std::u16string longName(38, u'b');
    counter = 0;
    std::u16string cut = ClashFreeBookmarkName(longName, counter, nullptr, nullptr);
    EXPECT_EQ(cut.size(), 40u);
    EXPECT_EQ(cut, std::u16string(35, u'b') + u"_zrv1");

    int32_t par = -1, off = -1;
    EXPECT_TRUE(ParseCursorPosBookmark(u"_CursorPos_12_7", par, off));
    EXPECT_EQ(par, 12);
    EXPECT_EQ(off, 7);
    EXPECT_TRUE(ParseCursorPosBookmark(u"_CursorPos_x_7", par, off));
    EXPECT_EQ(par, 0); // not a number gives 0
    par = off = -1;
    EXPECT_FALSE(ParseCursorPosBookmark(u"_CursorPos_12", par, off)); // three parts: caret unchanged
    EXPECT_EQ(par, -1);
}

TEST(DocIO, SpecialFilesAreRefusedWithoutWaiting)
{
    std::string dir = ScratchDir();
    std::string fifo = dir + "/pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir}) {
        for (bool readOnly : {false, true}) {
            MessageScript script;
            if (readOnly) ProgramState().StateFlags |= psReadOnly;
            ScopedDoc doc;
            bool ok = Open(doc.Doc, path);
            ProgramState().StateFlags &= uint16_t(~psReadOnly);
            EXPECT_FALSE(ok) << path;
            ASSERT_EQ(MessageScript::Seen.size(), 1u);
            EXPECT_EQ(MessageScript::Seen[0].Text, "Cannot open file \"" + path + "\".");
        }
    }
    EXPECT_FALSE(StgIsStorageFile(U(fifo)));
    EXPECT_FALSE(zrv::platform::CompoundFile::OpenFile(U(fifo)));
}

TEST(DocIO, FormatsWithoutStylesTakeTheTemplatesStylesFirstSectionAndZoom)
{
    MessageScript script;
    static TDoc* templateDoc = nullptr;
    static int opened = 0, freed = 0;
    opened = freed = 0;
    ScopedDoc tmpl;
    templateDoc = tmpl.Doc;
    EnsureDefaultSection(*tmpl.Doc);
    if (!tmpl->StyleList) tmpl->StyleList = new TStyleList(tmpl.Doc);
    auto* style = new TStyle(tmpl->StyleList);
    style->Name = u"Letter Body";
    tmpl->StyleList->AddStyle(style);
    tmpl->Sections.At(0)->PageSetup.LeftMargin = 2345;
    tmpl->Zoom = 140;
    DocPropsOf(*tmpl.Doc).ZoomMode = 2;
    DocIOHooks.OpenDefaultTemplate = [](TDocFormat) { ++opened; return templateDoc; };
    DocIOHooks.FreeDocUnlessOpen = [](TDoc*) { ++freed; };
    static bool inTemplates = false;
    DocIOHooks.IsInTemplatesFolder = [](const std::u16string&) { return inTemplates; };

    std::string path = ScratchDir() + "/letter.txt";
    WriteBytes(path, "Dear reader\n");
    {
        ScopedDoc doc;
        ASSERT_TRUE(Open(doc.Doc, path));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(freed, 1);
        auto* styles = doc->StyleList;
        ASSERT_NE(styles, nullptr);
        bool found = false;
        for (int i = 0; i < styles->Count(); ++i) found = found || styles->Style(i)->Name == u"Letter Body";
        EXPECT_TRUE(found);
        EXPECT_EQ(doc->Sections.At(0)->PageSetup.LeftMargin, 2345);
        EXPECT_EQ(doc->Zoom, 140);
        EXPECT_EQ(DocPropsOf(*doc.Doc).ZoomMode, 2);
    }
    // A file in the templates folder and a memory source take no template.
    inTemplates = true;
    {
        ScopedDoc doc;
        ASSERT_TRUE(Open(doc.Doc, path));
        EXPECT_EQ(opened, 1);
    }
    inTemplates = false;
    {
        ScopedDoc doc;
        TDocOpeningOptions o;
        InitOpeningOptions(o, "plain", 5);
        o.Format = dfmtText;
        ASSERT_TRUE(doc.Doc->Open(o));
        EXPECT_EQ(opened, 1);
    }
    DocIOHooks = TDocIOHooks();
}

// The codes a paragraph starts with, before its first character.
std::vector<std::pair<int, int32_t>> LeadingCodes(const TPar* par)
{
    std::vector<std::pair<int, int32_t>> out;
    for (const TParItem& it : ParItems(par)) {
        if (!it.Code || !TPar::IsPropCode(it.Kind)) break;
        out.emplace_back(it.Kind, it.Arg);
    }
    return out;
}

TEST(DocIO, PlainTextTakesTheTemplatesTextFormatFontAndLanguage)
{
    MessageScript script;
    static TDoc* templateDoc = nullptr;
    static int32_t previewFont = 0;
    ScopedDoc tmpl;
    templateDoc = tmpl.Doc;
    SetText(tmpl.Doc, {{cpFont, 77}, {cpBold, 1}, {cpLanguage, 1031}}, u"x");
    DocIOHooks.OpenDefaultTemplate = [](TDocFormat) { return templateDoc; };
    DocIOHooks.FreeDocUnlessOpen = [](TDoc*) {};
    ShowTextConversionDialog = [](TTextConvParams& p) {
        previewFont = p.Font;
        return true;
    };
    const std::string path = ScratchDir() + "/templated.txt";
    WriteBytes(path, "caf\xC3\xA9\r\nsecond\r\n");
    using TCodes = std::vector<std::pair<int, int32_t>>;
    // The language code comes only with a template that has a document language.
    const struct {
        int32_t Language;
        TCodes Codes;
    } cases[] = {{0, {{cpFont, 77}, {cpBold, 1}}}, {1036, {{cpFont, 77}, {cpBold, 1}, {cpLanguage, 1031}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        DocPropsOf(*tmpl.Doc).DefaultLanguage = c.Language;
        LastTextConversion = {};
        previewFont = 0;
        ScopedDoc doc;
        ASSERT_TRUE(Open(doc.Doc, path));
        EXPECT_EQ(previewFont, 77);
        EXPECT_EQ(DocPropsOf(*doc.Doc).DefaultLanguage, c.Language);
        EXPECT_EQ(DocText(doc.Doc), u"caf\u00e9\x02|second\x02|\x02|");
        for (int32_t p = 0; p < doc->ParCount(); ++p) EXPECT_EQ(LeadingCodes(doc->Par(p)), c.Codes) << p;
    }
    // Without a template: the program's default font and no codes.
    DocIOHooks = TDocIOHooks();
    LastTextConversion = {};
    ScopedDoc doc;
    ASSERT_TRUE(Open(doc.Doc, path));
    EXPECT_EQ(previewFont, DefaultCharFormat[cpFont]);
    for (int32_t p = 0; p < doc->ParCount(); ++p) EXPECT_TRUE(LeadingCodes(doc->Par(p)).empty()) << p;
    ShowTextConversionDialog = nullptr;
    LastTextConversion = {};
}

TEST(DocIO, OptionsFollowTheStoredFlagBitsInTheProgram)
{
    const TDocIOOptions saved = DocIOOptions;
    TGlobalDynamicOptions& live = LiveOptions();
    const uint32_t loadSave = live.LoadSave->Flags, edit = live.Edit->Flags, off = live.General->FlagsDOff;
    const int32_t zoom = live.View->DefZoom;
    live.LoadSave->Flags = 0x0008;          // cursor position only
    live.Edit->Flags = 0;                   // no undo after save
    live.General->FlagsDOff = 0x0020 | 0x0040;
    live.View->DefZoom = 5;                 // 1..9 read as off
    SyncDocIOOptions();
    EXPECT_EQ(DocIOOptions.CompactRtf, saved.CompactRtf) << "tools and tests keep their own values";
    DocIOOptions.FollowSettings = true;
    SyncDocIOOptions();
    EXPECT_TRUE(DocIOOptions.SaveCursorPosition);
    EXPECT_FALSE(DocIOOptions.CompactRtf);
    EXPECT_FALSE(DocIOOptions.DownloadImages);
    EXPECT_FALSE(DocIOOptions.UndoAfterSave);
    EXPECT_TRUE(DocIOOptions.AlwaysShowTextConversion);
    EXPECT_TRUE(DocIOOptions.BinaryPictures);
    EXPECT_EQ(DocIOOptions.DefaultOpenZoom, 0);
    live.View->DefZoom = -2;
    live.LoadSave->Flags = 0x0201;
    live.Edit->Flags = 0x0004;
    SyncDocIOOptions();
    EXPECT_EQ(DocIOOptions.DefaultOpenZoom, -2);
    EXPECT_FALSE(DocIOOptions.SaveCursorPosition);
    EXPECT_TRUE(DocIOOptions.CompactRtf);
    EXPECT_TRUE(DocIOOptions.DownloadImages);
    EXPECT_TRUE(DocIOOptions.UndoAfterSave);
    DocIOOptions.FollowSettings = false;
    live.LoadSave->Flags = loadSave;
    live.Edit->Flags = edit;
    live.General->FlagsDOff = off;
    live.View->DefZoom = zoom;
    DocIOOptions = saved;
}

// The bytes a character range takes: a range from 0 keeps the codes before
// the first character; the end stops before the end character's codes.
TEST(DocIO, CharRangeBytesFollowTheCharactersNotTheCodes)
{
    ScopedDoc doc;
    SetText(doc.Doc, {{cpBold, 1}}, u"ab");
    TPar* p = doc->Par(0);
    p->Content.SetLength(p->Content.Length() - InlineCodeSize);
    --p->Length;
    p->AppendCode(cpBold, 0);
    p->AppendText(u"c");
    p->AppendCode(icSpecial, scParMark);
    // bold on | a b | bold off | c | paragraph mark
    const int32_t s = InlineCodeSize, b = s + 2, c = 2 * s + 4, mark = 2 * s + 6, len = p->Content.Length();
    ASSERT_EQ(len, 3 * s + 6);
    struct Case {
        int32_t Start, End, From, To;
    };
    const Case cases[] = {
        {0, INT32_MAX, 0, len}, {1, 3, b, mark}, {0, 2, 0, c}, {2, 2, c, c}, {9, 12, len, len},
    };
    for (const Case& k : cases) {
        int32_t from = -1, to = -1;
        CharRangeBytes(*p, k.Start, k.End, from, to);
        EXPECT_EQ(from, k.From) << k.Start << ".." << k.End;
        EXPECT_EQ(to, k.To) << k.Start << ".." << k.End;
    }
}
