#pragma once
// One paragraph: its format and its content stream of UTF-16 text runs mixed
// with 9-byte inline codes (0x0000, code byte, 32-bit argument, 0x0001).
#include <cstdint>
#include <memory>
#include <vector>

#include "document/Formats.h"
#include "foundation/Memory.h"

class TDoc;
class TList;
class TPar;
class TContentItems;
class TParTexts;

// Paragraph flags.
enum : uint16_t {
    pfLaidOut = 0x0001,
    pfTidy = 0x0002,
    pfLabel = 0x0008,          // list-label paragraph owned by another paragraph
    pfSymbol = 0x0010,         // text in a symbol font or a SYMBOL field
    pfWordList = 0x0020,
    pfVertOffset = 0x0040,
    pfInlineObject = 0x0080,
    pfShapeAnchors = 0x0100,
    pfWrapsShapes = 0x0200,
    pfFloatingObject = 0x0400,
    pfDropCap = 0x0800,
    pfMapCollapsed = 0x1000,   // the document map folds this heading's branch
    pfMapSelected = 0x2000,    // the document map has this heading selected
    pfMarkers = 0x4000,
    pfBreaks = 0x8000,         // a page or column break or a section end
    pfRecomputed = 0xCDF0,     // the flags Normalize derives from the stream
};

// Extracted characters of the character codes.
enum : char16_t {
    chParMark = 0x0002, chSectionEnd = 0x0003, chCellEnd = 0x0004, chRowEnd = 0x0005,
    chObject = 0x000A, chTab = 0x0009,
};

struct TSpellMark {
    int32_t First;
    int32_t Second;
    int32_t Kind;
};
constexpr int32_t SpellMarkKindMain = 0x800000;
constexpr uint32_t SpellMarkCountMask = 0x3FFFFFFF;
constexpr uint32_t SpellMarkMainAdded = 0x40000000;
constexpr uint32_t SpellMarkOtherAdded = 0x80000000;

// The word list of the word-frequency view; built by proofing, freed with the paragraph.
struct TParWordList {
    virtual ~TParWordList() = default;
};

class TPar : public TObject {
public:
    explicit TPar(TDoc* doc);
    ~TPar() override;
    TPar(const TPar&) = delete;
    TPar& operator=(const TPar&) = delete;

    TDoc* Doc;
    int32_t Length = 0;            // text units plus one per code 23-27
    uint16_t Flags = 0;
    TList* Lines = nullptr;        // laid-out lines (objects), may be absent
    std::unique_ptr<int32_t[]> WidthCache; // measured widths of the line builder
    int32_t IndexHint = 0;
    TParFormat Format{};
    int16_t SpaceBeforeUsed = 0;
    int16_t SpaceAfterUsed = 0;
    TMemory Content;
    TPar* LabelPar = nullptr;      // owned unless this is itself a label paragraph
    int32_t LabelOffset = 0;
    int32_t PictureScale = 0;
    int32_t SpellStamp = 0;
    int32_t CheckedFrom = 0;
    int32_t CheckedTo = 0;
    TSpellMark* SpellMarks = nullptr;
    uint32_t SpellMarkCount = 0;   // count in the low 30 bits, two "added" bits above
    int32_t* CheckerArrays[2] = {nullptr, nullptr};
    TParWordList* WordList = nullptr;
    TList* AnchoredShapes = nullptr; // shape handles of kind-7 markers, may be absent
    // The status bar's counts of this paragraph (characters without and with
    // spaces, words); valid until the content changes.
    int32_t CachedCounts[3] = {0, 0, 0};
    bool CountsCached = false;
    // The fonts of this paragraph's font codes in order of first use; valid
    // until the content changes.
    bool FontCodesCached = false;
    std::vector<int32_t> FontCodes;

    int32_t GetIndex();

    // ---- building --------------------------------------------------------
    void AppendCode(uint8_t code, int32_t argument);
    void AppendText(std::u16string_view text);
    // Any change to Content must call this. The spell-check record goes
    // stale with the text: its marks no longer fit the offsets.
    void ContentChanged()
    {
        Flags &= uint16_t(~pfTidy);
        CountsCached = false;
        FontCodesCached = false;
        SpellStamp = 0;
        SpellMarkCount = 0;
    }
    void Normalize();

    // ---- reading ---------------------------------------------------------
    // Borrowed text with a terminating zero; the caller gives it back with
    // ReleaseText once done (nested borrowers get distinct buffers).
    const char16_t* GetText();
    // Borrowed single-byte text: each run in the ANSI code page of the
    // language in effect, character codes as their numbers; given back with
    // ReleaseText as well.
    const char* GetAnsiText();
    // Gives back the newest text lent by this paragraph's document.
    void ReleaseText();
    // The buffers the text is lent in: the document's, or the paragraph's
    // own while it belongs to none.
    TParTexts& Texts();
    char16_t CharAt(int32_t index) const;
    char GetAnsiChar(int32_t index) const;
    // The language (code 22) in effect at a character.
    int32_t LanguageAt(int32_t index) const;
    bool IsWordBoundaryChar(char16_t c, int32_t offset) const;
    // A new list (the caller's) of the indexes of text units set in a symbol
    // font or inside a SYMBOL field.
    TList* GetSymbolCharIndexes() const;
    char16_t LastChar() const;
    int32_t ByteOffsetOfChar(int32_t index) const;
    int32_t ByteOffsetAfterChar(int32_t index) const;
    // Handle of the section a section-break end mark ends, else 0.
    int32_t GetEndingSection() const;
    bool HasPageOrColumnBreak(bool sectionBreakCounts) const;
    bool OnlyBreaksBefore(int32_t index) const;
    bool HasNoteReference() const;
    bool HasListNumber() const { return LabelPar && !(Flags & pfLabel); }

    // ---- spell-check state -------------------------------------------------
    void RefreshSpellStamp();
    void AddSpellCheckedRange(int32_t from, int32_t to);
    void AddSpellMark(int32_t first, int32_t second, int32_t kind);
    bool IsRangeSpellChecked(int32_t from, int32_t to) const;

    // ---- stream scanning -----------------------------------------------------
    // The item at a byte offset: text unit or code.
    static bool IsCodeAt(const uint8_t* p) { return p[0] == 0 && p[1] == 0; }
    static uint8_t CodeOf(const uint8_t* p) { return p[2]; }
    static int32_t ArgOf(const uint8_t* p)
    {
        return int32_t(uint32_t(p[3]) | uint32_t(p[4]) << 8 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 24);
    }
    // Does the item that ends at a byte boundary end a code?
    static bool CodeEndsAt(const uint8_t* data, int32_t boundary)
    {
        return boundary >= InlineCodeSize && data[boundary - 2] == 1 && data[boundary - 1] == 0;
    }
    // Bytes of the item at offset o of a stream of len bytes: 2 for a text
    // unit, InlineCodeSize for a code, 0 at the end or for a cut code.
    static int32_t ItemSize(const uint8_t* d, int32_t len, int32_t o)
    {
        if (o + 2 > len)
            return 0;
        if (IsCodeAt(d + o))
            return o + InlineCodeSize <= len ? InlineCodeSize : 0;
        return 2;
    }
    // Sets in f every character property that a code of the stream sets, in order.
    static void ApplyPropCodes(const uint8_t* d, int32_t len, TCharFormat& f);
    static bool IsCharCode(uint8_t code) { return code >= icSpecial && code <= icObject; }
    static bool IsPropCode(uint8_t code) { return code < icSpecial; }
    static bool IsMarkerCode(uint8_t code) { return code == icMarkStart || code == icMarkEnd; }
    // The extracted character of a character code.
    static char16_t CodeChar(uint8_t code, int32_t argument);
    // The items of the content stream from a byte offset on.
    TContentItems Items(int32_t from = 0) const;

private:
    void OrderMarkers();
    void DropRedundantCodes();
    void DropTrailingCodes();
    void FreeSpellState();

    std::unique_ptr<TParTexts> FOwnTexts; // made when text is lent without a document
};

// One item of a content stream: a text unit or an inline code.
struct TContentItem {
    const uint8_t* Data; // the stream
    int32_t Offset;      // byte offset of the item
    int32_t Size;        // 2 for a text unit, InlineCodeSize for a code

    bool IsCode() const { return Size == InlineCodeSize; }
    // Code byte and argument: codes only.
    uint8_t Code() const { return TPar::CodeOf(Data + Offset); }
    int32_t Arg() const { return TPar::ArgOf(Data + Offset); }
    // The UTF-16 unit: text units only.
    char16_t Unit() const { return char16_t(Data[Offset] | Data[Offset + 1] << 8); }
    // Does the item take a character position (a text unit or a character code)?
    bool IsChar() const { return !IsCode() || TPar::IsCharCode(Code()); }
    int32_t End() const { return Offset + Size; }
};

// The items of a stream of len bytes from byte offset from on, for a
// range-for; the walk ends at the end of the stream or at a cut-off code, as
// TPar::ItemSize says. Hot loops use it: it allocates nothing and inlines.
class TContentItems {
public:
    TContentItems(const uint8_t* data, int32_t len, int32_t from = 0) : Data(data), Len(len), From(from) {}

    struct TEnd {};
    class TIter {
    public:
        TIter(const uint8_t* data, int32_t len, int32_t from)
            : Item{data, from, TPar::ItemSize(data, len, from)}, Len(len) {}
        const TContentItem& operator*() const { return Item; }
        const TContentItem* operator->() const { return &Item; }
        TIter& operator++()
        {
            Item.Offset += Item.Size;
            Item.Size = TPar::ItemSize(Item.Data, Len, Item.Offset);
            return *this;
        }
        bool operator!=(TEnd) const { return Item.Size != 0; }

    private:
        TContentItem Item;
        int32_t Len;
    };
    TIter begin() const { return TIter(Data, Len, From); }
    TEnd end() const { return {}; }

private:
    const uint8_t* Data;
    int32_t Len;
    int32_t From;
};

inline TContentItems TPar::Items(int32_t from) const
{
    return TContentItems(Content.Data(), Content.Length(), from);
}

