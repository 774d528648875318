/*
 * Pastes clipboard contents, files, RTF streams and single characters into a document, and moves
 * the content of one document into another. Paste sets up a TPasteJob, which first reads its
 * source into a scratch document (Build) and then types that at the caret as rich text, plain text
 * or a link (Insert), or goes to RunPasteMode for the other modes. On the rich path InsertDocument
 * turns the scratch document into a stream and takes over its styles, lists, shapes, markers and
 * note stories, so a scratch document serves for one insertion only. The formats at the caret must
 * be read before typing, because AdaptPastedFormatting compares the new text with them afterwards.
 * Picture loading and the saving of selections as RTF or text complete the round trip, since
 * BuildSelectionScratch itself works by pasting pieces.
 */
#include "editing/Paste.h"
#include "editing/PasteInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Handles.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PasteTarget.h"
#include "document/PictureFiles.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoStyleRecords.h"
#include "document/UndoText.h"
#include "editing/Bookmarks.h"
#include "editing/BookmarksInternal.h"
#include "editing/Editing.h"
#include "editing/InsertDocument.h"
#include "editing/Format.h"
#include "editing/OpsCommon.h"
#include "editing/Paragraphs.h"
#include "editing/ShapeOps.h"
#include "editing/StylesLists.h"
#include "editing/Fields.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/PlainText.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Lists.h"
#include "foundation/Program.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/TextArea.h"
#include "layout/ViewState.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Clipboard.h"
#include "platform/Unicode.h"

TPasteClipboardServices PasteClipboardServices;
TPasteServices PasteServices;
// Program-wide bits that steer how inserted content adapts to its surroundings. ReadFile raises
// 0x40 for the time of the open and then puts the whole earlier value back.
uint16_t ClipInsertionState = 0;

namespace {

// Marks a ShrinkCounter that no step has set yet. Build then shrinks a picture only if it is the
// whole content, while a count above zero makes it shrink the first object in any case.
constexpr uint32_t ShrinkUnset = 0x80000000u;
// The clip-insertion state bits read here.
constexpr uint16_t ciClipAdapts = 0x80, ciKeepClipFont = 0x100, ciNoAdaptation = 0x200;

// Registering a name again returns the same number, so these four functions can be called wherever
// a format is compared.
UINT RtfFormat() { return RegisterClipboardFormat(u"Rich Text Format"); }
UINT HtmlFormat() { return RegisterClipboardFormat(u"HTML Format"); }
UINT FileGroupFormat() { return RegisterClipboardFormat(u"FileGroupDescriptor"); }
UINT FileContentsFormat() { return RegisterClipboardFormat(u"FileContents"); }

// Missing edit options count as the option being off.
bool SmartCutAndPasteOption()
{
    const TEditOptions* e = LiveOptions().Edit;
    return e && (e->Flags & eoSmartCutAndPaste);
}

bool Listed(uint32_t format)
{
    return PasteClipboardServices.HasFormat(format);
}

// The buffer is emptied before the read, so the same one can be tried with several formats in
// turn, as ReadData does.
bool ReadClip(uint32_t format, TMemory& out)
{
    out.Clear();
    return PasteClipboardServices.ReadFormat(format, out);
}

uint8_t ClipKind() { return PasteClipboardServices.PasteKind(); }

// The address a dragged link's file names on its line "URL="; empty when
// it names none. The text is only ever inserted, never opened.
std::u16string LinkAddress(const TMemory& contents)
{
    // The view points into the buffer of contents and copies nothing; only the finished address is
    // a string of its own.
    const std::string_view all(reinterpret_cast<const char*>(contents.Data()), size_t(contents.Length()));
    for (size_t at = 0; at < all.size();) {
        // Either line-end character closes a line, so a CR LF pair just gives an empty line in
        // between, which matches nothing.
        size_t end = all.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view line = all.substr(at, end - at);
        // The key has to stand at the very start of the line and in capitals. The first such line
        // decides, even when its address turns out empty.
        if (line.substr(0, 4) == "URL=") {
            std::string_view rest = line.substr(4);
            // Anything from a zero byte on is dropped. With no zero byte, find gives npos and
            // substr keeps the whole rest.
            rest = rest.substr(0, rest.find('\0'));
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
                rest.remove_suffix(1);
            std::u16string address = zrv::platform::Utf8ToUtf16(rest);
            // Not UTF-8: the bytes of a Western code page.
            if (address.find(u'\uFFFD') != std::u16string::npos) {
                address.clear();
                // The cast to uint8_t comes first because char may be signed: byte 0xE9 has to
                // become U+00E9, not U+FFE9.
                for (char c : rest)
                    address.push_back(char16_t(uint8_t(c)));
            }
            // Control characters such as tabs become spaces, since ReadData opens the address as a
            // text file, where they would have a meaning of their own.
            for (char16_t& c : address)
                if (c < 0x20)
                    c = u' ';
            return address;
        }
        at = end + 1;
    }
    return std::u16string();
}

TStyleList* StyleListOf(TDoc& doc) { return doc.StyleList; }

// A new paragraph at the end of the paste document's main text.
TPar* LastMainParagraph(TDoc& doc)
{
    // Looks up the last paragraph that is already there and adds none; nullptr means the main
    // story has no paragraph.
    const int32_t last = doc.StoryLastParagraph(stMain);
    return last >= 0 ? doc.Par(last) : nullptr;
}

} // namespace

// True for a single main paragraph that holds nothing or just its mark. Floating shapes are not
// looked at, so Build checks the shape list as well before it gives up.
bool IsEmptyPasteContent(TDoc& doc)
{
    if (doc.StoryLastParagraph(stMain) != 0)
        return false;
    TPar* par = doc.Par(0);
    return par->Length == 0 || (par->Length == 1 && par->LastChar() == chParMark);
}

namespace {

// The end of the main text, before its final paragraph mark when it has one.
TDocPos MainTextEnd(TDoc& doc)
{
    const int32_t last = doc.StoryLastParagraph(stMain);
    TPar* par = doc.Par(last);
    const int32_t length = par->Length;
    // With "abc" and its mark the length is 4 and the end is offset 3; without a mark the length
    // is 3 and the end is again 3.
    return TDocPos{last, length > 0 && par->LastChar() == chParMark ? length - 1 : length, 0, 0};
}

// Gives the main text one language by rebuilding each paragraph without its own language codes.
// Notes and headers keep theirs.
void SetContentLanguage(TDoc& doc, int32_t language)
{
    const int32_t last = doc.StoryLastParagraph(stMain);
    for (int32_t p = 0; p <= last; ++p) {
        TPar* par = doc.Par(p);
        TMemory out;
        // The new code goes in front of everything else, so it holds from the first character to
        // the end of the paragraph.
        AppendFormatCode(out, cpLanguage, language);
        const uint8_t* d = par->Content.Data();
        const int32_t n = par->Content.Length();
        for (int32_t o = 0; o < n;) {
            const int32_t size = TPar::ItemSize(d, n, o);
            // A size of zero means no item can be read here; going on would repeat the same offset
            // for ever.
            if (!size)
                break;
            // Only a language code is left out; text and the other codes are copied byte for byte.
            if (!(size == InlineCodeSize && TPar::IsCodeAt(d + o) && TPar::CodeOf(d + o) == cpLanguage))
                out.AddData(d + o, size);
            o += size;
        }
        // Content is replaced only after the loop, because d points into its old buffer.
        par->Content.SetData(out.Data(), out.Length());
        par->ContentChanged();
        par->Normalize();
    }
}

} // namespace

// Runs on each way out of Paste, early returns and exceptions included. The clipboard is closed
// only if ClipboardOpen was set, that is, after Open succeeded.
TPasteJob::~TPasteJob()
{
    FreePasteDocument();
    if (Before)
        ReleaseCompoundFragment(Before);
    if (ClipboardOpen)
        PasteClipboardServices.Close();
}

// The pointer is cleared so that Build can start over and the destructor can call this again
// without a double delete.
void TPasteJob::FreePasteDocument()
{
    if (PasteDoc) {
        delete PasteDoc;
        PasteDoc = nullptr;
    }
}

// Reads bytes of a known format into the scratch document. It returns false for no data or a
// failed open, and then leaves Result.ParCount as it was.
bool TPasteJob::OpenMemory(const uint8_t* data, int32_t size, int32_t format)
{
    if (!data || size <= 0)
        return false;
    TDocOpeningOptions o;
    InitOpeningOptions(o, data, size);
    o.Format = format;
    // A failed open is no final answer here: ReadClipboard may still take a picture and Paste may
    // try plain text, so no error should appear in between.
    DocFileState(PasteDoc).SuppressOpenError = true;
    {
        // The target's bookmark names are handed over before Open, as the new bookmarks are read
        // during that call.
        std::vector<std::u16string>& reserved = DocFileState(PasteDoc).ReservedBookmarkNames;
        for (int i = 0; i < Target.Markers->Count(); ++i) {
            const TField* f = Target.Markers.At(i);
            if (f->Kind == mkBookmark && !f->Text.empty())
                reserved.push_back(f->Text);
        }
    }
    if (!PasteDoc->Open(o))
        return false;
    Result.ParCount = o.ParCount;
    return true;
}

// Puts the shape at the end of the last main paragraph and marks the result as a picture. That
// paragraph must exist, since its content is read without a check.
void TPasteJob::AddPicture(TShape* shape)
{
    TPar* par = LastMainParagraph(*PasteDoc);
    // The object goes before the paragraph mark.
    TMemory content;
    const uint8_t* d = par->Content.Data();
    const int32_t n = par->Content.Length();
    // In the stored bytes the paragraph mark is a code of InlineCodeSize bytes, although it counts
    // as one character in the paragraph's length.
    const int32_t keep = par->LastChar() == chParMark ? n - InlineCodeSize : n;
    content.AddData(d, keep);
    // The paragraph is put together in a separate buffer, because d still points into the content
    // being replaced.
    AppendFormatCode(content, icObject, shape->Handle);
    content.AddData(d + keep, n - keep);
    par->Content.SetData(content.Data(), content.Length());
    par->ContentChanged();
    par->Normalize();
    Result.IsPicture = 1;
}

// Scales down the object that starts the first paragraph until it fits the text area, keeping its
// proportions. It gives up at the first text item, so a picture that follows words is left alone.
void TPasteJob::ShrinkFirstObject()
{
    TPar* par = PasteDoc->ParCount() > 0 ? PasteDoc->Par(0) : nullptr;
    if (!par)
        return;
    for (const TContentItem& it : par->Items()) {
        if (!it.IsCode())
            return;
        if (it.Code() != icObject)
            continue;
        TShape* shape = ShapeOfHandle(it.Arg());
        if (!shape || !shape->Props)
            return;
        TShapeProps& p = *shape->Props;
        // A scale of zero or less counts as 100 percent.
        const int32_t sx = p.ScaleX > 0 ? p.ScaleX : 100, sy = p.ScaleY > 0 ? p.ScaleY : 100;
        // The products are formed in 64 bits, as a natural size times a scale could overflow 32. A
        // width of 8000 at 150 percent gives 12000.
        const int64_t w = int64_t(p.NaturalWidth) * sx / 100, h = int64_t(p.NaturalHeight) * sy / 100;
        if (w <= 0 || h <= 0 || AreaWidth <= 0 || AreaHeight <= 0)
            return;
        // The 1.0 in the list keeps small pictures from growing. For 10000 by 4000 in an area of
        // 5000 by 8000 the ratios are 0.5 and 2, so the scale is 0.5 and 100 percent becomes 50.
        const double scale = std::min({1.0, double(AreaWidth) / double(w), double(AreaHeight) / double(h)});
        if (scale < 1.0) {
            // Rounding down could reach 0, which would be read as 100 percent the next time; 1 is
            // therefore the least.
            p.ScaleX = std::max(1, int32_t(sx * scale));
            p.ScaleY = std::max(1, int32_t(sy * scale));
        }
        // Counts an object that was measured, whether or not it had to shrink.
        ++ShrinkCounter;
        return;
    }
}

// Takes a picture file in as one object and opens any other file as a document. The file name's
// ending alone chooses between the two.
void TPasteJob::ReadFile()
{
    const uint8_t kind = PictureKindOfFileName(Data.FileName);
    if (kind != 255) {
        TShape* shape = LoadPictureShape(*PasteDoc, Data.FileName, 7, 0);
        if (!shape) {
            Result.Failed = 1;
            return;
        }
        AddPicture(shape);
        // Starting from 0, the count becomes 1 once the picture is measured. Build then sees a
        // count above zero and runs the shrink again, which normally finds that the picture
        // already fits.
        ShrinkCounter = 0;
        ShrinkFirstObject();
        PasteServices.PictureUsed(Data.FileName);
        Result.Format = 8;
        return;
    }
    TDocOpeningOptions o;
    o.Source = 0;
    o.Format = Data.FileFormat;
    o.FileName = Data.FileName;
    const uint16_t before = ClipInsertionState;
    // Both state marks hold only while the file is being opened. They are taken back before the
    // result is looked at, so the failure path below leaves nothing set.
    ClipInsertionState |= 0x40;
    ProgramState().StateFlags |= psInsertingFile;
    // Unlike OpenMemory, this opens a file the caller named, and there is no second format to fall
    // back on.
    DocFileState(PasteDoc).SuppressOpenError = false;
    const bool ok = PasteDoc->Open(o);
    ProgramState().StateFlags &= uint16_t(~psInsertingFile);
    ClipInsertionState = before;
    if (!ok) {
        Result.Failed = 1;
        return;
    }
    const TDocFormat read = PasteDoc->FileFormat;
    if (read == dfmtText) {
        Result.Format = CF_UNICODETEXT;
        // Sends Insert down its plain text path, so the text takes on the formatting at the caret.
        PlainText = true;
    } else if (read < dfmtText) {
        Result.Format = RtfFormat();
    }
    Result.ParCount = o.ParCount;
    // Tests the state as restored above, so the 0x40 raised for the open plays no part.
    if (!(ClipInsertionState & 0x80))
        PasteServices.FileInserted(Data.FileName);
}

// Makes a paragraph that holds just one character. Characters the document stores as special codes
// are translated, as plain text would not act as a tab, break or special hyphen.
void TPasteJob::ReadCharacter()
{
    TPar* par = LastMainParagraph(*PasteDoc);
    if (!par || Data.CharCode == 0) {
        Result.Failed = 1;
        return;
    }
    // This removes the paragraph mark too; only the character itself is to be inserted.
    par->Content.Clear();
    switch (Data.CharCode) {
    case u'\t': par->AppendCode(icSpecial, scTab); break;
    case 0x0B: par->AppendCode(icSpecial, scLineBreak); break;
    case 0x0C: par->AppendCode(icSpecial, scPageBreak); break;
    case 0x00A0: par->AppendCode(icSpecial, scNoBreakSpace); break;
    case 0x2011: par->AppendCode(icSpecial, scNoBreakHyphen); break;
    case 0x00AD: par->AppendCode(icSpecial, scOptHyphen); break;
    default: par->AppendText(std::u16string_view(&Data.CharCode, 1)); break;
    }
    par->Normalize();
    // Zero whole paragraphs makes InsertDocument take the content of paragraph 0 without a
    // paragraph end.
    Result.ParCount = 0;
}

// Turns clipboard bytes, or the given bytes, into a picture shape in the scratch document. Each
// failure returns false before AddPicture, so no half-made picture is left in the text.
bool TPasteJob::ReadPicture(uint32_t format, const TMemory* given)
{
    TMemory bytes;
    const TMemory* src = given;
    uint8_t kind = gkPng;
    const bool metafile = format == CF_ENHMETAFILE || format == CF_METAFILEPICT;
    if (!src && metafile) {
        // A metafile is kept as it stands.
        if (!ReadClip(format, bytes))
            return false;
        src = &bytes;
    } else if (!src) {
        // The desktop hands pictures over as PNG; a DIB is made into one.
        if (Listed(RegisterClipboardFormat(u"PNG")) && ReadClip(RegisterClipboardFormat(u"PNG"), bytes)) {
            // A bitmap on the clipboard is a handle, not bytes, so its DIB form is read in its
            // place.
            src = &bytes;
        } else if (ReadClip(format == CF_BITMAP ? CF_DIB : format, bytes)) {
            std::vector<uint8_t> png;
            if (!DibToPng(bytes.Data(), size_t(bytes.Length()), png))
                return false;
            bytes.SetData(png.data(), int32_t(png.size()));
            src = &bytes;
        } else {
            return false;
        }
    }
    // The bytes decide the kind, whatever format was asked for.
    kind = DetectPictureKind(src->Data(), src->Length());
    if (kind == gkNone)
        return false;
    TShape* shape = nullptr;
    // An exception while the picture is made counts as an unreadable picture and does not break
    // off the paste.
    try {
        shape = CreatePictureShape(*PasteDoc, kind, src->Data(), src->Length());
    } catch (...) {
        return false;
    }
    if (shape->Props)
        shape->Props->SetValue(spLockAspectRatio, 1);
    AddPicture(shape);
    return true;
}

// Reads the source in the given format and opens it as RTF, HTML or text. Result.Format ends up as
// the format really used, which Paste and Insert test later.
bool TPasteJob::ReadData(uint32_t format)
{
    TMemory bytes;
    if (Data.Source == psStream) {
        if (!Data.Data)
            return false;
        bytes.SetData(Data.Data->Data(), Data.Data->Length());
    } else if (format == FileGroupFormat()) {
        // Set before anything can fail, because Insert recognises a dragged link by this format.
        Result.Format = format;
        TMemory contents;
        const std::u16string address = ReadClip(FileContentsFormat(), contents) ? LinkAddress(contents) : u"";
        if (address.empty())
            return false;
        TMemory text;
        // The byte order mark tells the text reader that the bytes are UTF-16.
        text.AddWord(0xFEFF);
        text.AddData(address.data(), int32_t(address.size() * 2));
        return OpenMemory(text.Data(), text.Length(), dfmtText);
    } else if (!ReadClip(format, bytes)) {
        bool found = false;
        // When the wanted format can't be read, these are tried in order, text before pictures.
        // The first one that can be read replaces format, so the rest of the method treats it as
        // if it had been asked for.
        for (uint32_t f : {uint32_t(CF_UNICODETEXT), RtfFormat(), HtmlFormat(), uint32_t(CF_ENHMETAFILE),
                           uint32_t(CF_DIB)})
            if (ReadClip(f, bytes)) {
                format = f;
                found = true;
                break;
            }
        if (!found)
            return false;
        if (format == CF_ENHMETAFILE || format == CF_DIB) {
            Result.Format = format;
            return ReadPicture(format, nullptr);
        }
    }
    Result.Format = format;
    if (format == RtfFormat()) {
        // Clipboard blocks may end in zero bytes, which are not part of the RTF text.
        int32_t n = bytes.Length();
        while (n > 0 && bytes.Data()[n - 1] == 0)
            --n;
        return OpenMemory(bytes.Data(), n, dfmtRtf);
    }
    if (format == HtmlFormat())
        return OpenMemory(bytes.Data(), bytes.Length(), dfmtHtml);
    // Clipboard text is UTF-16 up to its terminating zero; the mark tells the reader so.
    int32_t n = 0;
    // Goes on by whole units and stops at the first zero unit: bytes 41 00 42 00 00 00 give n = 4.
    // Testing n + 1 keeps a single odd byte at the end from being read as half a unit.
    while (n + 1 < bytes.Length() && (bytes.Data()[n] | bytes.Data()[n + 1]))
        n += 2;
    // Empty text counts as a failure, which lets ReadClipboard look for a picture.
    if (n == 0)
        return false;
    TMemory text;
    text.AddWord(0xFEFF);
    text.AddData(bytes.Data(), n);
    return OpenMemory(text.Data(), text.Length(), dfmtText);
}

// Chooses the format to read and passes it on as data or as a picture. A stream is taken as RTF; a
// format the caller asked for comes next, if the clipboard has it.
void TPasteJob::ReadClipboard()
{
    uint32_t format;
    const uint32_t none = UINT(-1);
    if (Data.Source == psStream) {
        format = RtfFormat();
    } else if (Data.ClipFormat && Listed(Data.ClipFormat)) {
        format = Data.ClipFormat;
    } else if (PlainText) {
        // Plain text wanted but not offered as such is taken from HTML or else RTF; Insert strips
        // the formatting later.
        format = PasteClipboardServices.TextFormat();
        if (format == none)
            format = Listed(HtmlFormat()) ? HtmlFormat() : Listed(RtfFormat()) ? RtfFormat() : none;
    } else {
        switch (ClipKind()) {
        case 1: format = PasteClipboardServices.TextFormat(); break;
        case 2: format = RtfFormat(); break;
        case 3: format = HtmlFormat(); break;
        case 5: format = CF_HDROP; break;
        default:
            format = Listed(CF_BITMAP)        ? CF_BITMAP
                     : Listed(CF_ENHMETAFILE) ? CF_ENHMETAFILE
                     : Listed(CF_DIB)         ? CF_DIB
                                              : CF_METAFILEPICT;
            break;
        }
    }
    // The value none goes to ReadData as well, because the list of other formats there may still
    // find something.
    const bool data = format == CF_UNICODETEXT || format == RtfFormat() || format == HtmlFormat() ||
                      format == FileGroupFormat() || format == none;
    if (data) {
        if (!ReadData(format))
            Result.Failed = 1;
        const bool empty = Result.Failed || IsEmptyPasteContent(*PasteDoc);
        // An RTF, HTML or text version that fails or comes out empty gives way to a bitmap on the
        // clipboard. A caller who asked for a certain format gets no such replacement.
        if (empty && Data.Source == psClipboard && Listed(CF_DIB) && !Data.ClipFormat) {
            Result.Failed = 0;
            Result.Format = 8;
            if (!ReadPicture(CF_DIB, nullptr))
                Result.Failed = 1;
        }
        return;
    }
    Result.Format = format;
    if (!ReadPicture(format, nullptr))
        Result.Failed = 1;
}

// Reads the source into a fresh scratch document and works out what the insertion needs to know
// about it. Paste may call it twice, so results of an earlier try are thrown away first. Without
// whole, the content is marked as not allowed to bring tables.
void TPasteJob::Build(int32_t targetPar, bool whole)
{
    FreePasteDocument();
    Result = TPasteResult{};
    FieldTypesToUpdate = TFieldTypeSet{};
    PasteDoc = NewDocWithoutForm();
    PasteDoc->InitNewDocument();
    // The bits add up: a caret in a footnote gives ptNoteOrHeaderStory and ptNote, and one in a
    // table cell adds ptTableCell. They are stored before the source is read, as the reading is
    // done by the scratch document itself.
    uint8_t target = 0;
    const int story = Target.StoryOfParagraph(targetPar);
    if (story != stMain)
        target |= ptNoteOrHeaderStory;
    if (story == stHeaders)
        target |= ptHeaderFooter;
    if (story == stFootnotes || story == stEndnotes)
        target |= ptNote;
    if (targetPar >= 0 && targetPar < Target.ParCount() && GetParAttr(Target.Par(targetPar)->Format, ppInTable) == 1)
        target |= ptTableCell;
    if (!whole)
        target |= ptNoTables;
    DocPropsOf(*PasteDoc).PasteTarget = target;

    switch (Data.Source) {
    case psFile: ReadFile(); break;
    case psCharacter: ReadCharacter(); break;
    default: ReadClipboard(); break;
    }
    if (Result.Failed)
        return;
    // A source with no text can still hold floating shapes, and these are worth inserting.
    if (IsEmptyPasteContent(*PasteDoc) && PasteDoc->Shapes->Count() == 0) {
        Result.Failed = 1;
        return;
    }
    const int32_t defaultLanguage = DocPropsOf(Target).DefaultLanguage;
    if (defaultLanguage || Result.IsPicture) {
        // A default language of the target goes before the caret's. The caret's language is used
        // only for a picture, and an undefined or zero language changes nothing.
        const int32_t language = defaultLanguage ? defaultLanguage : Target.FormatAtCaret[cpLanguage];
        if (language != PropUndefined && language)
            SetContentLanguage(*PasteDoc, language);
    }
    if (ShrinkCounter != ShrinkUnset && ShrinkCounter > 0) {
        ShrinkCounter = 0;
        ShrinkFirstObject();
    } else if (ShrinkCounter == ShrinkUnset && Result.ParCount == 0 && PasteDoc->GetParLength(0) <= 2) {
        ShrinkCounter = 0;
        ShrinkFirstObject();
    }
    // Decides whether the content is nothing but a table, starting with the first paragraph.
    if (Result.ParCount > 1 && GetParAttr(PasteDoc->Par(0)->Format, ppInTable) == 1) {
        const int32_t last = PasteDoc->StoryLastParagraph(stMain);
        // Searches backwards for the last paragraph inside a table.
        int32_t lastTable = last;
        while (lastTable > 0 && GetParAttr(PasteDoc->Par(lastTable)->Format, ppInTable) != 1)
            --lastTable;
        // One ordinary paragraph may follow the table. With the table in 0 to 5 and last = 6, 5 >=
        // 5 holds; with two paragraphs after it, last = 7 and 5 >= 6 fails. This variable hides
        // the parameter of the same name.
        bool whole = lastTable >= last - 1;
        // A paragraph outside a table anywhere before lastTable makes it mixed content.
        for (int32_t p = 0; p <= lastTable && whole; ++p)
            whole = GetParAttr(PasteDoc->Par(p)->Format, ppInTable) == 1;
        Result.IsWholeTable = whole ? 1 : 0;
    }
    if (ClipInsertionState & ciClipAdapts)
        NoteFieldsToUpdate();
}

// Collects the field types that occur in the scratch document, so that Paste later updates only
// those. It has to run before Insert, because InsertDocument takes the markers away.
void TPasteJob::NoteFieldsToUpdate()
{
    // STYLEREF, the document properties and dates, the counts, FILENAME,
    // PAGE, PAGEREF, SECTION, SECTIONPAGES, FILESIZE and NOTEREF.
    static const TFieldTypeSet types = [] {
        // The set is built at the first call and then shared by later ones.
        TFieldTypeSet t;
        for (int type : {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72})
            t.Add(type);
        return t;
    }();
    for (int i = 0; i < PasteDoc->Markers->Count(); ++i) {
        const TField* f = PasteDoc->Markers->Obj<TField>(i);
        if (f->Kind == mkField && types.Has(f->FieldType))
            FieldTypesToUpdate.Add(f->FieldType);
    }
}

// Moves the floating shapes of the scratch document so that they don't lie exactly on shapes of
// the caret's page. Without a page the list stays empty and the positions remain as they were.
void TPasteJob::PlaceFloatingShapes()
{
    TDoc& doc = Target;
    const bool inTable = ParInTable(doc, CaretOf(doc).Par);
    std::vector<RECT> onPage;
    if (!inTable)
        if (TPage* page = doc.Pages ? PageAt(doc, CaretOf(doc).PageIndex) : nullptr; page && page->Shapes)
            for (int i = 0; i < page->Shapes->Count(); ++i)
                if (const TShape* s = ShapeOfHandle(int32_t(page->Shapes->Int(i))); s && s->Props)
                    onPage.push_back(s->Props->Stored);
    for (int i = 0; i < PasteDoc->Shapes->Count(); ++i) {
        TShape* shape = PasteDoc->Shapes->Obj<TShape>(i);
        if (!shape->Props || !shape->IsFloating())
            continue;
        RECT& r = shape->Props->Stored;
        if (inTable) {
            // In a table the old position means nothing, so it is left undefined.
            r.left = r.top = ShapeUndefined;
            continue;
        }
        // A shape without a position has no edges to compare.
        if (r.left == ShapeUndefined || r.top == ShapeUndefined)
            continue;
        OffsetFromShapes(r, onPage);
    }
}

namespace {

// The header or footer being edited, else the story of the caret.
TDocRange CurrentStoryRange(TDoc& doc)
{
    // The edited header or footer may have gone from the document during the paste, so the pointer
    // is used only while the marker list still has it.
    if (TField* edited = doc.View ? ViewOf(doc).EditedHeaderFooter : nullptr; edited && doc.Markers->Contains(edited)) {
        // The insertion has shifted paragraphs, so the index is built anew before a range is read
        // from it.
        RebuildFieldIndex(doc);
        return GetFieldRange(doc, *edited);
    }
    const int story = doc.StoryOfParagraph(CaretOf(doc).Par);
    const int32_t last = doc.StoryLastParagraph(story);
    TDocRange r{};
    SetDocRange(doc.StoryFirstParagraph(story), 0, last, doc.GetParLength(last), r);
    return r;
}

} // namespace

// Shifts a rectangle until none of its edges nearly lines up with the same edge of another, so
// that a copy shows beside its original. Both opposite edges move together, which keeps the size.
void OffsetFromShapes(RECT& r, const std::vector<RECT>& others)
{
    constexpr int32_t Step = 180, Near = 36;
    // The difference is taken in 64 bits so that extreme coordinates can't overflow.
    auto near = [](int32_t a, int32_t b) { return std::abs(int64_t(a) - b) <= Near; };
    // Each step clears the 73-twip window of one edge, so a few steps per shape do.
    for (size_t round = 0; round < 4 * others.size() + 4; ++round) {
        bool moved = false;
        // A shift can bring the rectangle near a shape already passed, hence the further rounds.
        // With other left edges at 1000 and 1180, a left edge of 1000 goes to 1180 and then 1360
        // in one round, and the next round finds nothing near.
        for (const RECT& o : others) {
            if (near(r.left, o.left) || near(r.right, o.right)) {
                r.left += Step;
                r.right += Step;
                moved = true;
            }
            if (near(r.top, o.top) || near(r.bottom, o.bottom)) {
                r.top += Step;
                r.bottom += Step;
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

namespace {

// Paragraph attributes adapted in pairs, and those a clip always keeps.
bool PairedParAttr(int a)
{
    // The members of a pair are taken over together, since a first-line indent or line spacing
    // value has its meaning only next to its partner.
    return a == ppFirstIndent || a == ppLeftIndent || a == ppLineSpacing || a == ppLineMultiple;
}
// Style, tabs, table membership and the collapsed state belong to the clip's own structure.
bool ClipKeepsParAttr(int a) { return a == ppStyle || a == ppTabs || a == ppInTable || a == ppCollapsed; }

// An attribute without one common value counts as not differing, so callers test for undefined
// separately where it matters.
bool DiffersFromDefault(const TParFormat& f, int a)
{
    return !IsParAttrUndefined(f, a) && GetParAttr(f, a) != GetParAttr(DefaultParFormat, a);
}

// A clip of several paragraphs takes the target's paragraph formatting where
// it has the program's own: the indents and the line spacing as pairs when
// the clip set them, every other attribute where the clip left the default.
void AdaptClipParagraphs(TDoc& doc, TDocRange r, const TParFormat& target)
{
    // A content ending at a paragraph start leaves that paragraph the target's.
    if (r.End.Offset == 0 && r.End.Par > r.Start.Par)
        SetDocPos(r.End.Par - 1, doc.GetParLength(r.End.Par - 1), r.End);
    TParFormat common;
    GetCommonParFormat(doc, nullptr, r, common);
    TParFormat change;
    // Attributes left undefined in change are not touched by FormatParagraphs, so just the ones
    // copied below take effect.
    SetParFormatUndefined(change);
    const int pairs[2][2] = {{ppFirstIndent, ppLeftIndent}, {ppLineSpacing, ppLineMultiple}};
    // One changed member is enough to replace both, but only when the target has a definite value
    // for each of them.
    for (const auto& pair : pairs)
        if ((DiffersFromDefault(common, pair[0]) || DiffersFromDefault(common, pair[1])) &&
            !IsParAttrUndefined(target, pair[0]) && !IsParAttrUndefined(target, pair[1])) {
            CopyParAttr(change, pair[0], target);
            CopyParAttr(change, pair[1], target);
        }
    for (int a = 0; a < ParPropCount; ++a) {
        // What remains is an attribute that the clip has at its default throughout and for which
        // the target has a value. One the clip set itself is kept.
        if (PairedParAttr(a) || ClipKeepsParAttr(a) || IsParAttrUndefined(common, a) ||
            IsParAttrUndefined(target, a) || DiffersFromDefault(common, a))
            continue;
        CopyParAttr(change, a, target);
    }
    FormatParagraphs(doc, nullptr, &r, change);
}

bool IsSymbolFontRef(int32_t font)
{
    return font != PropUndefined && IsSymbolFontHandle(font);
}

// The clip's common character attributes take the target's where it has one:
// the font unless the clip keeps its own or the target's is a symbol font,
// size and language always, the others where the clip has the default.
void AdaptClipCharacters(TDoc& doc, const TDocRange& r, const TCharFormat& target)
{
    TCharFormat common;
    GetCommonCharFormat(doc, nullptr, r, common);
    TCharFormat change;
    SetCharFormatUndefined(change);
    bool any = false;
    for (int a = 0; a < CharPropCount; ++a) {
        // Skips what the target can't give, what varies within the clip and what is already equal.
        if (target[a] == PropUndefined || common[a] == PropUndefined || common[a] == target[a])
            continue;
        bool take;
        switch (a) {
        case cpFont: take = !(ClipInsertionState & ciKeepClipFont) && !IsSymbolFontRef(target[a]); break;
        case cpSize:
        case cpLanguage: take = true; break;
        // If the clip is not bold and bold is off by default, a bold target makes it bold; italic
        // set in the clip stays, even if the target has none.
        default: take = common[a] == DefaultCharFormat[a]; break;
        }
        if (take) {
            change[a] = target[a];
            any = true;
        }
    }
    // With nothing to change, no formatting step is carried out at all.
    if (!any)
        return;
    // Only the attributes chosen here change, not those of the typing format.
    doc.PushFlagOff(dfTypingFormatFollows);
    FormatCharacters(doc, nullptr, &r, 0, change);
    doc.PopFlag();
}

} // namespace

// Fits the inserted text to its new place. A picture takes the caret's character format, a
// character takes it with its chosen font, and other content is adapted only if the clip-insertion
// state asks for it. The two formats must have been read before the insertion.
void AdaptPastedFormatting(TDoc& doc, const TPasteJob& job, const TDocPos& start, const TParFormat& parAtStart,
                           const TCharFormat& atStart, const TDocPos* givenEnd)
{
    // Without a given end, the caret is taken, which the insertion has left behind the new text.
    const TDocPos end = givenEnd ? *givenEnd : CaretOf(doc);
    // Nothing was inserted, so there is nothing to format.
    if (CompareDocPos(start, end) >= 0)
        return;
    TDocRange r{};
    r.Start = start;
    r.End = end;
    // The insertion decided the caret and selection to come; formatting keeps them.
    TPostActions* pa = GetPostActions(&doc);
    const TDocPos caret = pa->Caret;
    // The selection is cloned, not just pointed to, because the formatting calls below may change
    // the object in pa.
    editops::TLease selection = editops::Lease(CloneCompoundFragment(*pa->Selection));
    if (job.Result.IsPicture) {
        FormatCharacters(doc, nullptr, &r, 0, atStart);
    } else if (job.Data.Source == psCharacter) {
        TCharFormat f = atStart;
        if (!job.Data.FontName.empty())
            f[cpFont] = FindRegFontHandle(job.Data.FontName, f[cpFont]);
        FormatCharacters(doc, nullptr, &r, 0, f);
        // A symbol font's character keeps its font in a SYMBOL field.
        if (!job.Data.FontName.empty() && IsSymbolFontHandle(f[cpFont])) {
            TField* symbol = NewFieldOfType(ftSymbol);
            symbol->Text = BuildSymbolInstruction(job.Data.CharCode, job.Data.FontName);
            // The marker goes around the character already in the text, so the field shows it as
            // its result.
            bookmarks::NewMarkerOver(doc, symbol, r.Start, 0, r.End, AfterAllMarkers);
        }
    } else if ((ClipInsertionState & ciClipAdapts) && !(ClipInsertionState & ciNoAdaptation)) {
        // An end at offset 0 doesn't count as a further paragraph. From paragraph 3 to 4,0 the
        // test is 4 > 4, so only character formatting is adapted; to 4,2 it is 4 > 3.
        if (r.End.Par > r.Start.Par + (r.End.Offset == 0 ? 1 : 0))
            AdaptClipParagraphs(doc, r, parAtStart);
        AdaptClipCharacters(doc, r, atStart);
    }
    pa->Caret = caret;
    pa->Selection->AssignRanges(*selection);
}

// Whole words (a file, a stream that allows it, or a clipboard whose copy was
// of whole words) get their spaces fixed as they go in.
uint32_t TPasteJob::SmartSpacingFlag(int32_t mode) const
{
    // Bit 0x04 of the clipboard's native flags turns the spacing off, as pfNoSmartSpacing does for
    // a stream. A file has no such switch.
    const bool smartSource = Data.Source == psFile ||
                             (Data.Source == psClipboard && !(PasteClipboardServices.NativeFlags() & 0x04)) ||
                             (Data.Source == psStream && !(Data.Flags & pfNoSmartSpacing));
    // Pictures, single characters and the table modes never get the flag, whatever the option
    // says.
    return SmartCutAndPasteOption() && Data.Source != psCharacter && !Result.IsPicture && !Target.IsDaridoZoda &&
                   (mode == pcPaste || mode == pcPasteAsEnvironment) && smartSource
               ? uint32_t(itSmartSpacing)
               : 0u;
}

// Puts the built content at the caret by one of three ways: a dragged link as a hyperlink, plain
// text through TypeText, anything else as a rich stream. Build must have succeeded before.
void TPasteJob::Insert(int32_t mode)
{
    TDoc& doc = Target;
    const bool clipboard = Data.Source == psClipboard;
    if (Result.Format == FileGroupFormat()) {
        // A dragged link: its address goes in as a link shown as the address.
        TMemory text;
        TDocRange all{};
        all.End = MainTextEnd(*PasteDoc);
        if (!SaveRangeAsText(*PasteDoc, all, text))
            return;
        const TPlainText units(text);
        std::u16string address;
        // Leaves out the byte order mark, but only at the very start of the text.
        for (size_t b = 0; b + 1 < units.Bytes; b += 2)
            if (const char16_t c = char16_t(units.UnitAt(b)); c != 0xFEFF || b > 0)
                address.push_back(c);
        if (!address.empty())
            InsertHyperlinkBody(doc, BuildHyperlinkInstruction(address, u"", u""), &address);
        return;
    }
    if (PlainText) {
        TMemory text;
        TDocRange all{};
        // The end lies before the last paragraph mark, so pasting text doesn't add a line break at
        // the end.
        all.End = MainTextEnd(*PasteDoc);
        if (!SaveRangeAsText(*PasteDoc, all, text) || text.Length() == 0)
            return;
        uint32_t flags = SmartSpacingFlag(mode);
        if (Data.SelectPasted && (mode == pcPaste || mode == pcPasteAsEnvironment))
            flags |= itSelectInserted;
        // The flag is on only while the text is typed in.
        if (clipboard)
            doc.PushFlagOn(dfClipboardPaste);
        TypeText(doc, TPlainText(text), flags);
        if (clipboard)
            doc.PopFlag();
        return;
    }

    // Has to come before InsertDocument, which empties the scratch document's shape list.
    if (doc.Flag(dfPasting))
        PlaceFloatingShapes();
    TMemory stream;
    int32_t parCount = Result.ParCount;
    // An inserted file keeps the document's own section settings.
    const uint16_t state = ProgramState().StateFlags;
    if (Data.Source == psFile)
        ProgramState().StateFlags |= psInsertingFile;
    // From here on the stream refers to objects that have left the scratch document, so it must be
    // inserted and not thrown away.
    const bool taken = InsertDocument(doc, *PasteDoc, parCount, stream);
    ProgramState().StateFlags = state;
    if (!taken)
        return;
    const TDocPos at = GetSelStartOrCaret(doc);
    // A table can't begin in the middle of a paragraph. If the caret is at offset 5, say, a
    // paragraph mark with the current paragraph's format goes in front of the stream, which splits
    // the text there, and the count grows by one to match.
    if (!ContentMarkedInTable && GetParAttr(PasteDoc->Par(0)->Format, ppInTable) == 1 && at.Offset > 0) {
        TMemory prefixed;
        AppendFormatCode(prefixed, icSpecial, scParMark);
        AppendParFormatBlock(prefixed, doc.Par(at.Par)->Format);
        prefixed.AddMemory(&stream);
        stream.SetData(prefixed.Data(), prefixed.Length());
        ++parCount;
    }
    uint32_t flags = SmartSpacingFlag(mode);
    if (Data.SelectPasted && (mode == pcPaste || mode == pcPasteAsEnvironment || mode == pcCellContents))
        flags |= itSelectInserted;
    // Both formats are read before TypeRichText, since afterwards the position holds the pasted
    // text.
    const TCharFormat atStart = editops::CharFormatAt(doc, at.Par, at.Offset);
    const TParFormat parAtStart = doc.Par(at.Par)->Format;
    TypeRichText(doc, stream, parCount, flags);
    AdaptPastedFormatting(doc, *this, at, parAtStart, atStart);
}

// Gives 255 when there is no scratch document.
uint8_t TPasteJob::CopiedTableKind() const
{
    return PasteDoc ? DocPropsOf(*PasteDoc).TableSelectionKind : 255;
}

// The flags describe the clipboard's content, so other sources report none.
uint16_t TPasteJob::NativeFlags() const
{
    if (Data.Source != psClipboard)
        return 0;
    return PasteClipboardServices.NativeFlags();
}

// Runs a paste from start to end: checks, choice of format, build, insertion and the repairs after
// it. Failures return quietly, and the job's destructor cleans up.
void Paste(TDoc& doc, const TPasteData& data)
{
    int32_t areaWidth = 0, areaHeight = 0;
    GetTextAreaSize(doc, areaWidth, areaHeight);
    // Stays alive for the whole function, so the target's text area is known to the code called
    // from here.
    const TPasteTargetScope target(doc, areaWidth, areaHeight);
    if (!(data.Flags & pfKeepSelection) && SelectionHasNoteEndMark(doc)) {
        ShowInformation("This operation is not possible when the selection includes the last paragraph mark of a "
                        "footnote/endnote.");
        return;
    }
    TPasteJob job(doc, data);
    if (data.Source == psClipboard) {
        // Returns with ClipboardOpen still false, so the destructor won't close a clipboard that
        // was never opened.
        if (!PasteClipboardServices.Open(10000))
            return;
        job.ClipboardOpen = true;
        if (!doc.IsDaridoZoda && (data.ClipFormat == CF_HDROP || (data.ClipFormat == 0 && ClipKind() == 5))) {
            TMemory list;
            std::vector<std::u16string> files;
            if (ReadClip(CF_HDROP, list)) {
                std::u16string one;
                // The block is a row of zero-terminated UTF-16 names, low byte first. A second
                // zero in a row finds an empty name and adds nothing.
                for (int32_t i = 0; i + 1 < list.Length(); i += 2) {
                    const char16_t c = char16_t(list.Data()[i] | (list.Data()[i + 1] << 8));
                    if (c) {
                        one.push_back(c);
                    } else if (!one.empty()) {
                        files.push_back(one);
                        one.clear();
                    }
                }
            }
            const int32_t before = HistoryCount(&doc);
            if (!files.empty())
                PasteServices.InsertFiles(doc, files);
            // An unchanged history count shows that the files led to no operation. If there is a
            // bitmap too, and the caller asked for no format, the paste goes on with that.
            if (data.ClipFormat == 0 && Listed(CF_BITMAP) && HistoryCount(&doc) == before)
                job.Data.ClipFormat = CF_BITMAP;
            else
                return;
        }
    }
    if (data.Source == psClipboard) {
        const uint32_t f = job.Data.ClipFormat;
        // Text is pasted plain when it was asked for, when the clipboard has nothing better, or
        // when the command is to follow the surroundings and a text format is there.
        job.PlainText = (data.PasteCommand == pcPasteAsEnvironment &&
                         (Listed(CF_UNICODETEXT) || Listed(RtfFormat()) || Listed(HtmlFormat()))) ||
                        f == CF_UNICODETEXT || (f == 0 && ClipKind() == 1);
        // Kind 0 means there is nothing that could be pasted.
        if (ClipKind() == 0)
            return;
    }
    // Keeps the selection as it was before the paste changes anything; the destructor releases it.
    job.Before = CloneCompoundFragment(SelectionRanges(doc));
    job.AreaWidth = areaWidth;
    job.AreaHeight = areaHeight;
    job.ShrinkCounter = ShrinkUnset;
    job.Build(CaretOf(doc).Par);
    // An RTF or HTML version that can't be read gets a second try as plain text. The caller's data
    // is tested and not the job's copy, so a format asked for is never replaced.
    if (job.Result.Failed && data.Source == psClipboard && data.ClipFormat == 0 &&
        (job.Result.Format == RtfFormat() || job.Result.Format == HtmlFormat())) {
        job.PlainText = true;
        job.Data.ClipFormat = CF_UNICODETEXT;
        job.Build(CaretOf(doc).Par);
    }
    if (job.Result.Failed)
        return;
    const int32_t mode = ChoosePasteMode(doc, job);
    // Modes other than these three work on cells, rows or columns.
    const bool tableMode = mode != pcPaste && mode != pcPasteAsEnvironment && mode != pcBlock;
    // Shrinks the selection to the caret, so the insertion doesn't replace the selected content.
    if (!doc.IsDaridoZoda && ((data.Flags & pfKeepSelection) || tableMode)) {
        const TDocPos caret = CaretOf(doc);
        SelectionRanges(doc).SetSingleRange(caret.Par, caret.Offset, caret.Par, caret.Offset);
    }
    // The table that held the caret is repaired after a table mode.
    int32_t tablePar = -1;
    if (tableMode && ParInTable(doc, CaretOf(doc).Par)) {
        TDocRange table;
        GetTableRange(doc, CaretOf(doc).Par, table);
        tablePar = table.Start.Par;
    }
    doc.PushFlagOn(dfInsertingSpecial);
    try {
        if (mode == pcPaste || mode == pcPasteAsEnvironment)
            job.Insert(mode);
        else
            RunPasteMode(job, mode);
    } catch (...) {
        // The flag must come off on the error path too, or the document would stay in its special
        // inserting state.
        doc.PopFlag();
        throw;
    }
    doc.PopFlag();
    JoinPastedLists(doc);
    if (doc.IsDaridoZoda)
        return;
    // The paste may have removed or moved the table, so the number is checked again before it is
    // used.
    if (tablePar >= 0 && tablePar < doc.ParCount() && ParInTable(doc, tablePar))
        NormalizeTable(doc, tablePar);
    const TOperation* open = OpenOperation(&doc);
    const uint32_t* types = job.FieldTypesToUpdate.Bits;
    // Fields are updated only in a document with a window and only if the open operation has
    // recorded something. The three words are the bits of the field type set; all zero means no
    // type to update.
    if ((types[0] | types[1] | types[2]) && doc.Flag(dfHasWindow) && open && open->Count() > 0) {
        const TDocRange story = CurrentStoryRange(doc);
        UpdateFieldsBody(doc, nullptr, &story, job.FieldTypesToUpdate);
    }
}

// The operation carries just a pointer to the local copy, so it has to be finished when this
// function returns.
void RunPaste(TDoc& doc, const TPasteData& data)
{
    TPasteData copy = data;
    PerformOperation(&doc, TOpPaste{.Data = &copy});
}

void InsertFile(TDoc& doc, const std::u16string& fileName, int32_t format)
{
    TPasteData data;
    data.Source = psFile;
    data.PasteCommand = pcPaste;
    data.FileName = fileName;
    data.FileFormat = format;
    RunPaste(doc, data);
}

// ---- inserting another document ---------------------------------------------------------------

namespace {

// False for a handle without a field, so a true result also tells the caller that the field
// exists.
bool IsNoteOrHeaderMarker(int32_t handle)
{
    const TField* f = FieldOfHandle(handle);
    return f && (f->Kind == mkNoteBody || f->Kind == mkNoteRef || f->Kind == mkNoteMark ||
                 f->Kind == mkHeaderFooter);
}

int32_t MappedStyle(const std::vector<int32_t>& map, int32_t s)
{
    // Styles that are outside the map or have no entry become style 0. With a map of 2, -1 the
    // styles 0, 1 and 7 give 2, 0 and 0.
    return s >= 0 && s < int32_t(map.size()) && map[size_t(s)] >= 0 ? map[size_t(s)] : 0;
}

// A paragraph of the source's note or header stories as a new paragraph of
// the document, its styles mapped; its markers leave the source.
TPar* CopyStoryParagraph(TDoc& doc, TDoc& source, const TPar& from, const std::vector<int32_t>& map)
{
    TPar* p = NewParagraph(&doc);
    p->Format = from.Format;
    if (!IsParAttrUndefined(p->Format, ppStyle))
        SetParAttr(p->Format, ppStyle, MappedStyle(map, GetParAttr(p->Format, ppStyle)));
    for (const TContentItem& it : from.Items()) {
        if (it.IsCode() && it.Code() == cpCharStyle && it.Arg() >= 0) {
            p->AppendCode(cpCharStyle, MappedStyle(map, it.Arg()));
            continue;
        }
        // The marker's code is still copied below. Taking the field off the source's list keeps
        // InsertDocument from deleting it at the end.
        if (it.IsCode() && TPar::IsMarkerCode(it.Code()))
            if (TField* f = FieldOfHandle(it.Arg()))
                source.Markers->Remove(f);
        p->Content.AddData(it.Data + it.Offset, it.Size);
    }
    p->ContentChanged();
    p->Normalize();
    return p;
}

// The bodies of the taken note references and the header and footer stories
// of the taken sections go to the start of the document's stories; ranges
// are the source's as its field index had them before the markers left.
void MoveStoryBodies(TDoc& doc, TDoc& source, const std::vector<std::pair<TField*, TDocRange>>& bodies,
                     const std::vector<int32_t>& map)
{
    // Gathers the paragraphs wanted for one story in a single record, so that they are inserted,
    // and undone, as one step.
    auto insert = [&](int story, auto wanted) {
        auto* record = new TInsertStoryParsOperation(&doc, story);
        for (const auto& [marker, range] : bodies)
            if (wanted(*marker))
                for (int32_t p = range.Start.Par; p <= range.End.Par && p < source.ParCount(); ++p)
                    record->AddParagraph(CopyStoryParagraph(doc, source, *source.Par(p), map));
        // A record without paragraphs is never carried out, so it is deleted here.
        if (record->Pars.empty()) {
            delete record;
            return;
        }
        doc.PushFlagOn(dfInsertMovesAllMarkers);
        doc.PushFlagOn(dfNoteReorderSuspended);
        ExecuteRecord(&doc, record);
        doc.PopFlag();
        doc.PopFlag();
    };
    // One pass for each kind of note, as footnotes and endnotes have stories of their own.
    for (uint8_t kind : {ntFootnote, ntEndnote})
        insert(kind == ntFootnote ? stFootnotes : stEndnotes,
               [kind](const TField& f) { return f.Kind == mkNoteBody && f.NoteKind == kind; });
    insert(stHeaders, [](const TField& f) { return f.Kind == mkHeaderFooter; });
}

} // namespace

// Moves the first paragraphs of a document into a stream ready for insertion and transfers the
// objects they refer to. The count is of whole paragraphs; the one after them comes along without
// its end. The source is used up afterwards, and false means that neither document was changed.
bool InsertDocument(TDoc& doc, TDoc& source, int32_t paragraphs, TMemory& stream)
{
    if (paragraphs <= 0 && source.GetParLength(0) <= 0)
        return false;
    const int32_t mainLast = source.StoryLastParagraph(stMain);
    paragraphs = std::clamp(paragraphs, 0, mainLast + 1);
    // With main paragraphs 0 to 3, a count of 2 takes 0 and 1 whole and the content of 2; a count
    // of 4 takes all as whole paragraphs, so the last one is 3.
    const int32_t lastTaken = paragraphs < mainLast + 1 ? paragraphs : paragraphs - 1;
    doc.EnterCriticalEdit();
    // Notes and header stories come along into the main text only.
    const bool withStories = doc.StoryOfParagraph(GetSelStartOrCaret(doc).Par) == stMain;
    // Brings the source's field ranges up to date while its markers are still in place; takeBody
    // copies these ranges further down.
    FieldIndexOf(source);

    // Styles: the same name maps to the target's style; the others are imported.
    TStyleList* from = StyleListOf(source);
    TStyleList* to = StyleListOf(doc);
    std::vector<int32_t> map;
    // A piece of a single paragraph imports no styles. The map then stays empty and MappedStyle
    // returns 0.
    if (from && to && (paragraphs > 0 || mainLast > 0)) {
        std::set<int32_t> used;
        // Without whole paragraphs lastTaken is 0 and the loop doesn't run, since a partial
        // paragraph doesn't bring its style.
        for (int32_t p = lastTaken; p >= (paragraphs > 0 ? 0 : 1); --p) {
            const TParFormat& f = source.Par(p)->Format;
            if (!IsParAttrUndefined(f, ppStyle))
                used.insert(GetParAttr(f, ppStyle));
            for (const TContentItem& it : source.Par(p)->Items())
                if (it.IsCode() && it.Code() == cpCharStyle && it.Arg() >= 0)
                    used.insert(it.Arg());
        }
        // The note and header stories follow the main text, so their paragraphs begin at mainLast
        // + 1.
        for (int32_t p = mainLast + 1; withStories && p < source.ParCount(); ++p) {
            const TParFormat& f = source.Par(p)->Format;
            if (!IsParAttrUndefined(f, ppStyle))
                used.insert(GetParAttr(f, ppStyle));
        }
        // -1 stands for a style with no counterpart yet.
        map.assign(size_t(from->Count()), -1);
        std::vector<int32_t> missing;
        for (int32_t s : used) {
            if (s < 0 || s >= from->Count())
                continue;
            const int32_t t = to->FindByName(from->Style(s)->Name);
            if (t >= 0)
                map[size_t(s)] = t;
            else
                missing.push_back(s);
        }
        if (!missing.empty()) {
            auto* request = new TFormatStyleListInfo(&doc);
            for (int32_t s : missing) {
                auto* copy = new TStyle(request->Styles, *from->Style(s));
                const int32_t base = copy->BasedOn;
                // The base is found by its name, because the same style can have different numbers
                // in the two documents.
                copy->BasedOn = base >= 0 && base < from->Count() ? to->FindByName(from->Style(base)->Name) : -1;
                const int32_t index = request->Styles->Count();
                copy->NextStyle = index;
                // A list of the style comes along with it.
                const int32_t list = GetParAttr(copy->ParFormat, ppList);
                // The Contains test lets a list change its owner once, even when several styles or
                // paragraphs use it. PastedLists notes it as newly arrived.
                if (!IsParAttrUndefined(copy->ParFormat, ppList) && list)
                    if (TAutoList* l = ListOfHandle(list); l && source.Lists->Contains(l)) {
                        source.Lists->Remove(l);
                        doc.Lists->Add(l);
                        EditStateOf(doc).PastedLists.push_back(l);
                    }
                request->Styles->AddStyle(copy);
                request->MarkStyleChanged(index);
                // The copy's place in the request becomes its number in the target, so the
                // paragraphs below can refer to it.
                map[size_t(s)] = index;
            }
            ApplyStyleListChanges(doc, nullptr, nullptr, request);
        }
    }
    auto mapStyle = [&](int32_t s) { return MappedStyle(map, s); };
    // Note bodies and header stories that come along, with their ranges in the source.
    std::vector<std::pair<TField*, TDocRange>> bodies;
    auto takeBody = [&](TField* f) {
        // Two section settings can name the same header, so a body already noted is skipped;
        // otherwise its paragraphs would be copied twice.
        if (f && std::none_of(bodies.begin(), bodies.end(), [f](const auto& b) { return b.first == f; }))
            bodies.emplace_back(f, f->Range);
    };
    // A whole document inserted into an empty one brings its last section's settings.
    TSection* whole = withStories ? WholeDocumentSection(doc, source) : nullptr;
    if (whole)
        for (int32_t h : whole->HeadersFooters)
            if (TField* hf = h ? FieldOfHandle(h) : nullptr; hf && hf->Kind == mkHeaderFooter)
                takeBody(hf);

    // Floating shapes and the objects the taken paragraphs carry become the
    // document's; the floating ones go on top of its stacking in their own order.
    const std::vector<TShape*> shapes = SortShapesByStacking(source);
    // The list is emptied but the shapes live on. Putting them on top one by one from the bottom
    // up keeps their order among themselves.
    source.Shapes->Clear();
    for (TShape* shape : shapes) {
        PutShapeOnTop(doc, shape);
        // Its anchor paragraph is found again once the pasted text holds its marker.
        shape->AnchorPar = nullptr;
        AddShape(doc, shape);
    }
    ShapeListChanged(doc);

    stream.Clear();
    AppendFormatChanges(stream, DefaultCharFormat, nullptr);
    TParFormat previous{};
    for (int32_t p = 0; p <= lastTaken; ++p) {
        TPar* par = source.Par(p);
        // Done before the pointer to the content is taken below, as it may rewrite that content.
        par->Normalize();
        TParFormat format = par->Format;
        if (!IsParAttrUndefined(format, ppStyle))
            SetParAttr(format, ppStyle, mapStyle(GetParAttr(format, ppStyle)));
        const int32_t list = IsParAttrUndefined(format, ppList) ? 0 : GetParAttr(format, ppList);
        if (list)
            if (TAutoList* l = ListOfHandle(list); l && source.Lists->Contains(l)) {
                source.Lists->Remove(l);
                doc.Lists->Add(l);
                EditStateOf(doc).PastedLists.push_back(l);
            }
        // The layout made for the source doesn't hold in the target.
        par->Flags &= uint16_t(~pfLaidOut);
        const uint8_t* d = par->Content.Data();
        const int32_t n = par->Content.Length();
        // This hides the section pointer of the same name outside the loop, which is needed again
        // after it.
        const bool whole = p < paragraphs;
        for (int32_t o = 0; o < n;) {
            const int32_t size = TPar::ItemSize(d, n, o);
            if (!size)
                break;
            if (size == InlineCodeSize && TPar::IsCodeAt(d + o)) {
                const uint8_t code = TPar::CodeOf(d + o);
                const int32_t arg = TPar::ArgOf(d + o);
                const bool last = o + size >= n;
                // An object at the end is kept, because it is content and not the paragraph's end.
                if (!whole && last && TPar::IsCharCode(code) && code != icObject)
                    break; // the paragraph after the whole ones comes without its end
                if (TPar::IsMarkerCode(code)) {
                    TField* f = FieldOfHandle(arg);
                    // Outside the main text, notes and header bodies stay behind with their document.
                    if (IsNoteOrHeaderMarker(arg) && !(withStories && f->Kind == mkNoteRef)) {
                        o += size;
                        continue;
                    }
                    if (f) {
                        // Fields still in this list at the end are deleted, so those that travel
                        // with the stream must leave it now.
                        source.Markers->Remove(f);
                        if (f->Kind == mkNoteRef && f->Partner && f->Partner->Kind == mkNoteBody)
                            takeBody(f->Partner);
                    }
                } else if (code == icSpecial && arg == scNoteRef && !withStories) {
                    // Outside the main text the visible number of a note goes the same way as its
                    // marker, or it would stay as a reference to nothing.
                    o += size;
                    continue;
                } else if (code == cpCharStyle) {
                    // A negative argument names no style and passes unchanged.
                    AppendFormatCode(stream, cpCharStyle, arg >= 0 ? mapStyle(arg) : arg);
                    o += size;
                    continue;
                } else if (code == icSectionEnd) {
                    if (TSection* s = SectionOfHandle(arg)) {
                        source.Sections->Remove(s);
                        // The section now belongs to the target, and its headers and footers are
                        // noted so that their text can follow.
                        s->Doc = &doc;
                        for (int32_t h : s->HeadersFooters)
                            if (TField* hf = h && withStories ? FieldOfHandle(h) : nullptr;
                                hf && hf->Kind == mkHeaderFooter)
                                takeBody(hf);
                    }
                } else if (code == icRowEnd) {
                    // The stream still carries the row's handle, so the row must not be freed with
                    // the source.
                    if (TTableRow* row = TableRowOfHandle(arg))
                        source.Rows->Remove(row);
                }
            }
            stream.AddData(d + o, size);
            o += size;
        }
        if (whole) {
            // The full format is written only where it changes: paragraphs with formats A, A, B
            // give a block, a plain separator and a block. The comparison is made on formats whose
            // style is already mapped.
            if (p == 0 || std::memcmp(&format, &previous, sizeof format) != 0)
                AppendParFormatBlock(stream, format);
            else
                stream.AddWord(ParSeparatorChar);
            previous = format;
        }
    }
    // Must wait for the loop above, which is what finds the notes, and must come before the
    // remaining markers are deleted.
    if (withStories)
        MoveStoryBodies(doc, source, bodies, map);
    if (whole)
        TakeWholeDocumentSettings(doc, source, *whole);
    // What came along left the list; the rest goes with the source, which
    // no longer owns it once the list is emptied.
    for (int i = source.Markers->Count() - 1; i >= 0; --i)
        delete source.Markers->Obj<TField>(i);
    source.Markers->Clear();
    // Markers have left one document and entered the other, so neither index is right any longer.
    source.SetFlag(dfFieldIndexStale, true);
    doc.SetFlag(dfFieldIndexStale, true);
    doc.LeaveCriticalEdit();
    return true;
}

// ---- pictures and the text area ---------------------------------------------------------------

uint8_t PictureKindOfFileName(const std::u16string& fileName)
{
    // A dot in a folder name does no harm: the ending then contains the rest of the path and
    // matches no kind.
    const size_t dot = fileName.rfind(u'.');
    if (dot == std::u16string::npos)
        return 255;
    std::u16string ext = fileName.substr(dot + 1);
    // Only A to Z are lowered, which is enough to match "JPG" with "jpg".
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    static const std::pair<const char16_t*, uint8_t> kinds[] = {
        {u"bmp", 0}, {u"emf", 1}, {u"wmf", 2}, {u"jpg", 3}, {u"jpeg", 3}, {u"gif", 4}, {u"png", 5}, {u"svg", 6},
    };
    for (const auto& [name, kind] : kinds)
        if (ext == name)
            return kind;
    return 255;
}

namespace {

// The kind a picture file's first bytes give (kinds 7 and 8): PNG, GIF or JPEG; 255 none.
uint8_t PictureKindOfSignature(const std::vector<uint8_t>& b)
{
    const size_t n = b.size();
    // Each test checks the length first, so a very short file is never read past its end.
    if (n >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return 5;
    if (n >= 3 && std::memcmp(b.data(), "GIF", 3) == 0)
        return 4;
    // The name of the first segment stands at byte 6, after the start mark, the segment mark and
    // its length.
    if (n >= 10 && (std::memcmp(b.data() + 6, "JFIF", 4) == 0 || std::memcmp(b.data() + 6, "Exif", 4) == 0))
        return 3;
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && (b[3] == 0xDB || b[3] == 0xEE))
        return 3;
    return 255;
}

// A PNG's width and height from its header chunk.
bool PngHeaderSize(const std::vector<uint8_t>& b, int32_t size[2])
{
    // The 24 bytes are the 8 of the signature, 4 of length, 4 of chunk name and 4 each for width
    // and height.
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        const uint8_t* p = b.data() + 16 + 4 * i;
        // PNG numbers have the high byte first: 00 00 02 80 is 640. A value with the top bit set
        // turns negative and is refused below.
        size[i] = int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    }
    return size[0] > 0 && size[1] > 0;
}

} // namespace

// Makes a shape from a picture file and puts it on top of the stacking. In flags, 1 keeps quiet on
// failure, 2 leaves decoding for later, 4 leaves the aspect ratio unlocked and 8 makes the picture
// take over the file.
TShape* LoadPictureShape(TDoc& doc, const std::u16string& fileNameIn, uint8_t kind, uint32_t flags)
{
    // A portable copy finds the file on the drive it runs from now.
    const std::u16string fileName = FixPortableDrive(fileNameIn);
    auto fail = [&]() -> TShape* {
        if (!(flags & 1))
            ShowError("Error opening picture \"" + zrv::platform::Utf16ToUtf8(fileName) + "\".");
        return nullptr;
    };
    std::ifstream in(zrv::platform::Utf16ToUtf8(fileName), std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The signature matters only for kinds 7 and 8, and just to find out whether the quick PNG way
    // can be used.
    const bool pngSignature = (kind == 7 || kind == 8) && PictureKindOfSignature(bytes) == 5;
    const bool takeOver = flags & 8;
    const uint16_t savedState = ProgramState().StateFlags;
    if (takeOver)
        ProgramState().StateFlags |= psPictureOwnsFile;
    TShape* shape = nullptr;
    try {
        int32_t size[2];
        if ((flags & 2) && pngSignature && PngHeaderSize(bytes, size)) {
            // Kept as its file: measured from its header, decoded when first drawn.
            shape = CreatePictureShapeFromFile(doc, gkPng, fileName, takeOver, size);
        } else {
            // The content decides, not the name: BMP and GIF become PNG pictures.
            uint8_t found = DetectPictureKind(bytes.data(), int64_t(bytes.size()));
            std::vector<uint8_t> converted;
            // A format not recognised directly is converted to PNG if it can be decoded as an
            // image.
            if (found == gkNone && ImageBytesToPng(bytes.data(), bytes.size(), converted))
                found = gkPng;
            if (found != gkNone) {
                // Converted bytes no longer match the file, so they are stored even when the file
                // was to be taken over.
                if (!converted.empty())
                    shape = CreatePictureShape(doc, found, converted.data(), int64_t(converted.size()));
                else if (takeOver)
                    shape = CreatePictureShapeFromFile(doc, found, fileName, true, nullptr);
                else
                    shape = CreatePictureShape(doc, found, bytes.data(), int64_t(bytes.size()));
                if ((flags & 2) && found == gkJpeg)
                    shape->Picture->SetUnloaded(true);
            }
        }
    } catch (...) {
        // An exception leads to the same message as an unknown format.
        shape = nullptr;
    }
    // Puts back just the ownership bit as it was; other state bits changed in the meantime are
    // kept.
    ProgramState().StateFlags = uint16_t((ProgramState().StateFlags & ~psPictureOwnsFile) | (savedState & psPictureOwnsFile));
    if (!shape)
        return fail();
    if (!(flags & 4) && shape->Props)
        shape->Props->SetValue(spLockAspectRatio, 1);
    PutShapeOnTop(doc, shape);
    return shape;
}

// ---- copies of selections -----------------------------------------------------------------------

namespace {

// Writes a range into memory by way of the ordinary saving code, as a copy. True stands for the
// saver's result 0.
bool SaveRangeAs(TDoc& doc, const TDocRange& range, TDocFormat format, TMemory& out)
{
    TDocSavingOptions o;
    o.Destination = 1;
    o.Format = format;
    if (format == dfmtText)
        o.Encoding = teUtf16;
    o.Flags = sfSaveCopy;
    o.Range = range;
    o.Memory = &out;
    return doc.SaveToFile(o) == 0;
}

} // namespace

bool SaveRangeAsRtf(TDoc& doc, const TDocRange& range, TMemory& out) { return SaveRangeAs(doc, range, dfmtRtf, out); }

bool SaveRangeAsText(TDoc& doc, const TDocRange& range, TMemory& out) { return SaveRangeAs(doc, range, dfmtText, out); }

// Collects the pieces of a selection in a new document, by saving each as RTF and pasting it at
// the end, and then saves the whole into rtf. The caller must delete the returned document.
TDoc* BuildSelectionScratch(TDoc& doc, const TCompoundFragment& fragment, TMemory& rtf)
{
    TDoc* scratch = NewDocWithoutForm();
    scratch->InitNewDocument();
    // Paste takes a shortened path when this is set, so it is cleared to get the full one, with
    // repair of lists and tables.
    scratch->IsDaridoZoda = false;
    for (int i = 0; i < fragment.Count(); ++i) {
        TDocRange r = fragment.GetRange(i);
        if (IsDocRangeEmpty(r))
            continue;
        // An end at the start of a paragraph is drawn back to the end of the one before, so the
        // next paragraph adds nothing of its own.
        if (r.End.Par > r.Start.Par && r.End.Offset == 0)
            SetDocPos(r.End.Par - 1, doc.GetParLength(r.End.Par - 1), r.End);
        TMemory piece;
        if (!SaveRangeAsRtf(doc, r, piece))
            continue;
        const int32_t last = scratch->StoryLastParagraph(stMain);
        // The place before the last paragraph mark. In a new document the length is 1 and the
        // offset 0.
        const TDocPos end{last, std::max(scratch->GetParLength(last) - 1, 0), 0, 0};
        SelectionRanges(*scratch).SetSingleRange(end.Par, end.Offset, end.Par, end.Offset);
        CaretOf(*scratch) = end;
        // Separate pieces begin on a paragraph of their own, unless the last one is still empty.
        if (i > 0 && scratch->GetParLength(last) > 1) {
            TMemory mark;
            mark.AddWord(u'\r');
            InsertPlainText(*scratch, TPlainText(mark), end, 0);
        }
        TPasteData data;
        data.Source = psStream;
        // The pieces must come out as they were selected, without spaces added or removed at their
        // edges.
        data.Flags = pfNoSmartSpacing;
        data.Data = &piece;
        Paste(*scratch, data);
    }
    TDocSavingOptions o;
    o.Destination = 1;
    o.Format = dfmtRtf;
    o.Flags = sfSaveCopy;
    o.Range.End.Par = scratch->StoryLastParagraph(stMain);
    o.Range.End.Offset = std::max(scratch->GetParLength(o.Range.End.Par) - 1, 0);
    o.Memory = &rtf;
    // On failure the document is deleted here, so the caller has nothing to release when it gets
    // nullptr.
    if (scratch->SaveToFile(o) != 0) {
        delete scratch;
        return nullptr;
    }
    return scratch;
}

void DeleteSelectionAsCut(TDoc& doc)
{
    uint32_t flags = dlDeleteCommand;
    if (SmartCutAndPasteOption())
        flags |= dlSmartCut;
    // Works on a copy, because the deletion changes the selection it was started from.
    editops::TLease f = editops::Lease(CloneCompoundFragment(SelectionOf(doc)));
    PerformOperation(&doc, TOpDeleteFragments{.Fragment = f.get(), .Flags = flags});
}

void RegisterPasteOperations()
{
    // RunPaste comes back to Paste through this entry. A call without data does nothing.
    RegisterOperation(opPaste, {[](TDoc* doc, TOperationCall& call) {
                               if (const auto* data = call.Args<TOpPaste>().Data)
                                   Paste(*doc, *data);
                           },
                           nullptr, nullptr});
}

// Pastes RTF at the current caret or selection. It calls Paste directly and not through
// PerformOperation as RunPaste does.
void PasteRtfAt(TDoc& doc, const TMemory& rtf, int32_t command, uint32_t pasteFlags, bool selectPasted)
{
    TPasteData data;
    data.Source = psStream;
    // The flags are cut to eight bits, so only values up to 0xFF get through.
    data.Flags = uint8_t(pasteFlags);
    data.PasteCommand = command;
    data.Data = &rtf;
    data.SelectPasted = selectPasted;
    Paste(doc, data);
}

bool WriteSelectionRtf(TDoc& doc, const TCompoundFragment& fragment, TMemory& out)
{
    // The scratch document is needed only to produce the RTF, so it is deleted as soon as out is
    // filled.
    TDoc* scratch = BuildSelectionScratch(doc, fragment, out);
    if (!scratch)
        return false;
    delete scratch;
    return true;
}
