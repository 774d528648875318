// The undo records of sections, notes and the note separator.
#include <algorithm>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/UndoRecords.h"
#include "foundation/Lists.h"

namespace {

// The 8-byte page-number block of a section.
struct TPageNumbers {
    int32_t Format;
    int32_t Start;
};
static_assert(sizeof(TPageNumbers) == 8);

int32_t SectionFirstPar(TDoc& doc, const TSection* s)
{
    return s ? std::clamp(s->FirstPar, 0, std::max(doc.ParCount() - 1, 0)) : 0;
}

} // namespace

namespace {

// What an undo keeps of a section, copied either way so that the two
// directions cannot fall out of step.
template <class To, class From>
void CopySectionFields(To& to, const From& from)
{
    to.Format = from.Format;
    to.PageSetup = from.PageSetup;
    std::copy(std::begin(from.HeadersFooters), std::end(from.HeadersFooters), std::begin(to.HeadersFooters));
    to.PageNumberFormat = from.PageNumberFormat;
    to.PageNumberStart = from.PageNumberStart;
    to.Footnotes = from.Footnotes;
    to.Endnotes = from.Endnotes;
}

} // namespace

void GetSectionData(const TSection& s, TSectionData& out) { CopySectionFields(out, s); }

void SetSectionData(TSection& s, const TSectionData& data) { CopySectionFields(s, data); }

// ---- TFormatSectOperation ---------------------------------------------------------------------

TFormatSectOperation::TFormatSectOperation(TDoc* doc, TList* sections, bool pageNumbersOnly)
    : Doc(doc), PageNumbersOnly(pageNumbersOnly ? 1 : 0), Sections(sections)
{
    for (int i = 0; i < sections->Count(); ++i) {
        const TSection& s = *sections->Obj<TSection>(i);
        if (PageNumbersOnly) {
            const TPageNumbers n{s.PageNumberFormat, s.PageNumberStart};
            Buffer.AddData(&n, sizeof n);
        } else {
            Buffer.AddData(&s.Format, sizeof s.Format);
        }
    }
}

TFormatSectOperation::~TFormatSectOperation()
{
    delete Sections;
}

void TFormatSectOperation::SetFormat(int i, const TSectionFormat& format)
{
    if (!PageNumbersOnly && i >= 0 && i < Sections->Count())
        std::memcpy(Buffer.Data() + size_t(i) * sizeof format, &format, sizeof format);
}

void TFormatSectOperation::SetPageNumbers(int i, uint8_t numberFormat, int32_t start)
{
    if (PageNumbersOnly && i >= 0 && i < Sections->Count()) {
        const TPageNumbers n{numberFormat, start};
        std::memcpy(Buffer.Data() + size_t(i) * sizeof n, &n, sizeof n);
    }
}

void TFormatSectOperation::Exchange()
{
    TDoc& doc = *Doc;
    UpdateSectionRanges(doc);
    if (Sections->Count() > 0)
        MarkChangedParagraph(&doc, SectionFirstPar(doc, Sections->Obj<TSection>(0)));
    for (int i = 0; i < Sections->Count(); ++i) {
        TSection& s = *Sections->Obj<TSection>(i);
        if (PageNumbersOnly) {
            TPageNumbers n;
            std::memcpy(&n, Buffer.Data() + size_t(i) * sizeof n, sizeof n);
            const TPageNumbers old{s.PageNumberFormat, s.PageNumberStart};
            s.PageNumberFormat = uint8_t(n.Format);
            s.PageNumberStart = n.Start;
            std::memcpy(Buffer.Data() + size_t(i) * sizeof n, &old, sizeof old);
        } else {
            TSectionFormat f;
            std::memcpy(&f, Buffer.Data() + size_t(i) * sizeof f, sizeof f);
            std::memcpy(Buffer.Data() + size_t(i) * sizeof f, &s.Format, sizeof f);
            s.Format = f;
        }
    }
}

// ---- exchanging and assigning section settings ------------------------------------------------------

void TExchangeSectFormattingOperation::Exchange()
{
    MarkChangedParagraph(Doc, 0);
    TSectionData a, b;
    GetSectionData(*A, a);
    GetSectionData(*B, b);
    SetSectionData(*A, b);
    SetSectionData(*B, a);
}

void TAssignSectOperation::Mark()
{
    UpdateSectionRanges(*Doc);
    MarkChangedParagraph(Doc, std::min(SectionFirstPar(*Doc, Target), SectionFirstPar(*Doc, Source)));
}

void TAssignSectOperation::Redo()
{
    GetSectionData(*Target, Saved);
    TSectionData from;
    GetSectionData(*Source, from);
    SetSectionData(*Target, from);
    Mark();
}

void TAssignSectOperation::Undo()
{
    SetSectionData(*Target, Saved);
    Mark();
}

TChangeSectHeadersOperation::TChangeSectHeadersOperation(TDoc* doc, TSection* section, const int32_t* headersFooters)
    : Doc(doc), Section(section)
{
    std::copy(headersFooters, headersFooters + HeaderFooterCount, HeadersFooters);
}

void TChangeSectHeadersOperation::Exchange()
{
    for (int i = 0; i < HeaderFooterCount; ++i)
        std::swap(Section->HeadersFooters[i], HeadersFooters[i]);
    UpdateSectionRanges(*Doc);
    MarkChangedParagraph(Doc, SectionFirstPar(*Doc, Section));
}

void TChangeSectBreakOperation::Exchange()
{
    TDoc& doc = *Doc;
    if (Par < 0 || Par >= doc.ParCount())
        return;
    TSection* s = SectionOfHandle(doc.Par(Par)->GetEndingSection());
    if (!s)
        return;
    const int32_t old = s->Format.BreakKind;
    s->Format.BreakKind = Kind;
    Kind = uint8_t(old);
    doc.SetFlag(dfSectionRangesStale, true);
    if (old != 0 && s->Format.BreakKind != 0) {
        MarkChangedParagraph(&doc, Par);
    } else {
        UpdateSectionRanges(doc);
        MarkChangedParagraph(&doc, SectionFirstPar(doc, s));
    }
}

// ---- notes -----------------------------------------------------------------------------------------------

TFormatNotesOperation::TFormatNotesOperation(TDoc* doc, int32_t firstPar, int32_t lastPar)
    : Doc(doc), FirstPar(firstPar), LastPar(lastPar)
{
    UpdateSectionRanges(*doc);
    TDocRange r{};
    SetDocRange(firstPar, 0, lastPar, 0, r);
    std::unique_ptr<TList> sections(SectionsOfRange(*doc, r));
    for (int i = 0; sections && i < sections->Count(); ++i) {
        const TSection& s = *sections->Obj<TSection>(i);
        FootnoteOptions.AddData(&s.Footnotes, sizeof s.Footnotes);
        EndnoteOptions.AddData(&s.Endnotes, sizeof s.Endnotes);
    }
    RefFormats[0] = doc->NoteMarkFormat[0];
    RefFormats[1] = doc->NoteMarkFormat[1];
}

void TFormatNotesOperation::Exchange()
{
    TDoc& doc = *Doc;
    UpdateSectionRanges(doc);
    TDocRange r{};
    SetDocRange(FirstPar, 0, LastPar, 0, r);
    std::unique_ptr<TList> sections(SectionsOfRange(doc, r));
    ChangedAny = false;
    int32_t endnotePosition = 0;
    const int n = sections ? std::min(sections->Count(), SectionCount()) : 0;
    for (int i = 0; i < n; ++i) {
        TSection& s = *sections->Obj<TSection>(i);
        if (std::memcmp(&s.Footnotes, &Footnote(i), sizeof(TNoteSettings)) == 0 &&
            std::memcmp(&s.Endnotes, &Endnote(i), sizeof(TNoteSettings)) == 0)
            continue;
        std::swap(s.Footnotes, Footnote(i));
        std::swap(s.Endnotes, Endnote(i));
        endnotePosition = s.Endnotes.Position;
        ChangedAny = true;
    }
    if (ChangedAny) {
        // Where endnotes go is one setting of the whole document.
        MarkChangedParagraph(&doc, 0);
        for (int i = 0; doc.Sections && i < doc.Sections->Count(); ++i)
            doc.Sections.At(i)->Endnotes.Position = endnotePosition;
    }
    for (int k = 0; k < 2; ++k)
        if (!SameCharFormat(doc.NoteMarkFormat[k], RefFormats[k]))
            std::swap(doc.NoteMarkFormat[k], RefFormats[k]);
}

TConvertNotesOperation::~TConvertNotesOperation()
{
    delete Notes;
}

void TConvertNotesOperation::Exchange()
{
    TDoc& doc = *Doc;
    for (int i = 0; i < Notes->Count(); ++i) {
        TField* note = Notes->Obj<TField>(i);
        note->NoteKind = note->NoteKind == ntFootnote ? ntEndnote : ntFootnote;
        TField* ref = note->Kind == mkNoteRef ? note : note->Partner;
        if (ref)
            DropParLines(doc, GetFieldRange(doc, *ref).Start.Par);
    }
    MarkChangedParagraph(&doc, 0);
}

uint8_t GetNoteSeparators(TDoc& doc)
{
    const TDocProps& p = DocPropsOf(doc);
    return uint8_t((p.FootnoteSeparator ? 1 : 0) | (p.EndnoteSeparator ? 2 : 0));
}

void TNoteSeparatorOperation::Exchange()
{
    TDocProps& p = DocPropsOf(*Doc);
    const uint8_t old = GetNoteSeparators(*Doc);
    p.FootnoteSeparator = Kind & 1;
    p.EndnoteSeparator = (Kind >> 1) & 1;
    Kind = old;
    MarkChangedParagraph(Doc, 0);
}
