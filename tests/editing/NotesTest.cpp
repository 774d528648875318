// Inserting and converting notes, each one step, with the bodies kept in
// the order of their references through moves and undo.
#include "editing/Notes.h"

#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/Fields.h"
#include "document/OperationArgs.h"
#include "document/Styles.h"
#include "editing/Format.h"
#include "editing/Paragraphs.h"
#include "editing/StylesLists.h"
#include "tests/editing/OpsFixture.h"
#include "tests/editing/RtfOpsFixture.h"

namespace {

// Two paragraphs, each with a footnote; no endnotes.
const char* TwoNotes = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Symbol;}}"
                       "\\pard Alpha{\\super\\chftn{\\footnote\\pard{\\super\\chftn} First note.}} beta\\par"
                       "\\pard Gamma{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Second note.}} delta\\par}";

class NotesTest : public RtfOpsFixture {
protected:
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        RegisterFormatOperations();
        RegisterStyleListOperations();
        RegisterParagraphOperations();
        RegisterNoteOperations();
        Open(TwoNotes);
    }
    void SetCaret(int32_t par, int32_t offset) { PlaceCaret(*doc, par, offset); }
    // The text of each note body in story order, without marks.
    std::vector<std::u16string> Bodies(int story)
    {
        std::vector<std::u16string> out;
        for (int32_t p = doc->StoryFirstParagraph(story); p <= doc->StoryLastParagraph(story); ++p) {
            std::u16string t;
            for (char16_t c : zrv::test::ParText(*doc->Par(p)))
                if (c > u' ')
                    t.push_back(c);
            out.push_back(t);
        }
        return out;
    }
    std::u16string StyleName(int32_t par)
    {
        auto* styles = static_cast<TStyleList*>(doc->StyleList);
        return styles->Style(GetParAttr(doc->Par(par)->Format, ppStyle))->Name;
    }
    int CountFields(int story, int type)
    {
        int n = 0;
        const TList& index = FieldIndexOf(*doc);
        for (int i = 0; i < index.Count(); ++i) {
            TField* f = index.Obj<TField>(i);
            if (f->Kind == mkField && f->FieldType == type && doc->StoryOfParagraph(f->Range.Start.Par) == story)
                ++n;
        }
        return n;
    }
    TInsertNote_Options Options(int32_t story)
    {
        TInsertNote_Options o;
        o.FootnoteRefFormat = doc->NoteMarkFormat[0];
        o.EndnoteRefFormat = doc->NoteMarkFormat[1];
        o.Story = story;
        return o;
    }
};

TEST_F(NotesTest, InsertedNotesTakeTheirPlaceInReferenceOrder)
{
    ASSERT_EQ(Bodies(stFootnotes), (std::vector<std::u16string>{u"Firstnote.", u"Secondnote."}));
    struct TCase {
        const char* Name;
        int32_t Par, Offset;
        std::vector<std::u16string> Expected;
    } cases[] = {
        {"before every reference", 0, 0, {u"", u"Firstnote.", u"Secondnote."}},
        {"between the references", 1, 2, {u"Firstnote.", u"", u"Secondnote."}},
        {"after every reference", 1, 8, {u"Firstnote.", u"Secondnote.", u""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = Model();
        const int steps = HistoryCount(doc);
        SetCaret(c.Par, c.Offset);
        InsertNote(*doc, Options(1));
        EXPECT_EQ(Bodies(stFootnotes), c.Expected);
        // The new body: mark, space, in the note text style; the caret after the space.
        const int32_t at = doc->StoryFirstParagraph(stFootnotes) +
                           int32_t(std::find(c.Expected.begin(), c.Expected.end(), u"") - c.Expected.begin());
        EXPECT_EQ(zrv::test::ParText(*doc->Par(at)), std::u16string(1, char16_t(scNoteRef)) + u" ");
        EXPECT_EQ(StyleName(at), u"Footnote Text");
        EXPECT_EQ(CaretOf(*doc).Par, at);
        EXPECT_EQ(CaretOf(*doc).Offset, 2);
        ExpectOneStepRestoring(before, steps);
        UndoStep(doc, true);
        ClearRedoPart(doc);
        EXPECT_EQ(Model(), before);
    }
}

TEST_F(NotesTest, ACustomMarkInASymbolFontIsASymbolFieldInTextAndNote)
{
    SetCaret(1, 8);
    TInsertNote_Options o = Options(2);
    o.MarkText = u"\uF02A";
    o.MarkFont = u"Symbol";
    InsertNote(*doc, o);
    EXPECT_EQ(CountFields(stMain, ftSymbol), 1);
    EXPECT_EQ(CountFields(stEndnotes, ftSymbol), 1);
    ASSERT_EQ(doc->StorySize[stEndnotes], 1);
    const int32_t body = doc->StoryFirstParagraph(stEndnotes);
    EXPECT_EQ(zrv::test::ParText(*doc->Par(body)), u"\uF02A ");
    EXPECT_EQ(StyleName(body), u"Endnote Text");
    EXPECT_EQ(CaretOf(*doc).Offset, 2);
    const TList& index = FieldIndexOf(*doc);
    for (int i = 0; i < index.Count(); ++i)
        if (TField* f = index.Obj<TField>(i); f->Kind == mkField && f->FieldType == ftSymbol) {
            EXPECT_NE(f->Text.find(u"Symbol"), std::u16string::npos) << zrv::platform::Utf16ToUtf8(f->Text);
        }
}

TEST_F(NotesTest, ConvertingMovesTheTextToTheOtherStoryInReferenceOrder)
{
    const std::string before = Model();
    FieldIndexOf(*doc);
    std::vector<TField*> second;
    const TList& index = FieldIndexOf(*doc);
    for (int i = 0; i < index.Count(); ++i)
        if (TField* f = index.Obj<TField>(i); f->Kind == mkNoteBody && doc->StoryOfParagraph(f->Range.Start.Par) == stFootnotes &&
                                               zrv::test::ParText(*doc->Par(f->Range.Start.Par)).find(u"Second") != std::u16string::npos)
            second.push_back(f);
    ASSERT_EQ(second.size(), 1u);
    ConvertNotes(*doc, second);
    EXPECT_EQ(Bodies(stFootnotes), (std::vector<std::u16string>{u"Firstnote."}));
    EXPECT_EQ(Bodies(stEndnotes), (std::vector<std::u16string>{u"Secondnote."}));
    EXPECT_EQ(second[0]->NoteKind, ntEndnote);
    EXPECT_EQ(StyleName(doc->StoryFirstParagraph(stEndnotes)), u"Endnote Text");
    ExpectOneStepRestoring(before, 0);

    // The first one follows: the endnotes are in the order of their references.
    std::vector<TField*> first;
    for (int i = 0; i < FieldIndexOf(*doc).Count(); ++i)
        if (TField* f = FieldIndexOf(*doc).Obj<TField>(i); f->Kind == mkNoteBody && f->NoteKind == ntFootnote)
            first.push_back(f);
    ASSERT_EQ(first.size(), 1u);
    ConvertNotes(*doc, first);
    EXPECT_EQ(doc->StorySize[stFootnotes], 0);
    EXPECT_EQ(Bodies(stEndnotes), (std::vector<std::u16string>{u"Firstnote.", u"Secondnote."}));
    UndoStep(doc, true);
    UndoStep(doc, true);
    EXPECT_EQ(Model(), before);
}

TEST_F(NotesTest, MovingAParagraphReordersTheBodiesAndUndoPutsThemBack)
{
    const std::string before = Model();
    SetCaret(0, 1);
    PerformOperation(doc, TOpMoveParagraphs{1});
    EXPECT_EQ(zrv::test::ParText(*doc->Par(0)).substr(0, 5), u"Gamma");
    EXPECT_EQ(Bodies(stFootnotes), (std::vector<std::u16string>{u"Secondnote.", u"Firstnote."}));
    UndoStep(doc, true);
    EXPECT_EQ(Model(), before);
    EXPECT_EQ(Bodies(stFootnotes), (std::vector<std::u16string>{u"Firstnote.", u"Secondnote."}));
}

TEST_F(NotesTest, TheCommandInsideANoteGoesToItsReference)
{
    SetCaret(doc->StoryFirstParagraph(stFootnotes) + 1, 3);
    InsertNoteCommand(*doc, 1);
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_EQ(CaretOf(*doc).Par, 1);
    EXPECT_EQ(CaretOf(*doc).Offset, 5);
}

TEST_F(NotesTest, APastedDocumentBringsItsNotesAndHeaders)
{
    const std::string before = Model();
    SetCaret(1, 5);
    TMemory rtf;
    rtf.SetAnsiText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                    "\\sectd{\\header\\pard Pasted head\\par}\\pard Pasted{\\super\\chftn{\\footnote\\pard"
                    "{\\super\\chftn} Pasted note.}}\\sect\\sectd\\pard more\\par}");
    TPasteData data;
    data.Source = psStream;
    data.Flags = pfNoSmartSpacing;
    data.Data = &rtf;
    RunPaste(*doc, data);
    EXPECT_EQ(Bodies(stFootnotes), (std::vector<std::u16string>{u"Firstnote.", u"Pastednote.", u"Secondnote."}));
    // The section that came along shows its header.
    UpdateSectionRanges(*doc);
    bool header = false;
    FieldIndexOf(*doc);
    for (int i = 0; i < doc->Sections->Count(); ++i)
        if (TField* f = FieldOfHandle(doc->Sections.At(i)->HeadersFooters[hfHeader]))
            header = header || zrv::test::ParText(*doc->Par(GetFieldRange(*doc, *f).Start.Par)) == u"Pasted head";
    EXPECT_TRUE(header);
    ExpectOneStepRestoring(before, 0);
}

} // namespace
