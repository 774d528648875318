#pragma once
// Automatic lists: list definitions with nine levels, their comparison, the
// bullet and number tests, level-number placeholders, recognition of typed
// numbering such as "1." or "a)", and the label texts of list numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Formats.h"
#include "platform/Object.h"

class TDoc;
class TList;

constexpr int ListLevelCount = 9;

// Word number styles of list levels.
enum : int32_t {
    nsDecimal = 0, nsUpperRoman = 1, nsLowerRoman = 2, nsUpperLetter = 3, nsLowerLetter = 4,
    nsOrdinal = 5, nsCardinalText = 6, nsOrdinalText = 7, nsLeadingZero = 22, nsBullet = 23, nsNone = 255,
};

// Follow characters of a number.
enum : uint8_t { lfTab = 0, lfSpace = 1, lfNothing = 2 };

struct TListLevel {
    int32_t Start = 1;
    int32_t NumberStyle = 0;
    int32_t PictureBullet = 0;   // shape handle, 0 when none
    TCharFormat NumberFormat{};  // unset properties follow the paragraph
    TParFormat ParFormat{};      // unset properties follow the paragraph
    uint8_t Alignment = 0;       // 0 left, 1 centred, 2 right
    uint8_t Follow = lfTab;
    uint8_t NoRestart = 0;
    uint8_t Legal = 0;
    std::u16string LevelText;    // U+0000..U+0008 stand for the numbers of levels 0-8
    std::string WriterText1;     // 8-bit text before the number (old-style numbering)
    std::string WriterText2;     // 8-bit text after the number
    uint8_t IncludePrevious = 0; // old-style numbering shows the numbers of the levels above
    uint8_t PicturePending = 0;  // PictureIndex names a list picture not read yet
    int32_t PictureIndex = 0;
};

class TAutoList : public TObject {
public:
    TAutoList();
    ~TAutoList() override;
    TAutoList(const TAutoList&) = delete;
    TAutoList& operator=(const TAutoList&) = delete;

    uint8_t Simple = 0;          // high bit: a separate mark
    TListLevel Levels[ListLevelCount];
    TList* WorkLists[2];         // the numbering run and a spare (pooled)
    int32_t RunCount = 0;        // paragraphs of the run in use in the current pass
    int32_t ListId = 0;
    int32_t Handle = 0;          // the paragraph formats' list reference
    int32_t LevelsRead = 0;      // readers: levels of the list table read so far
    std::vector<int32_t> OverrideNumbers; // readers: the list-override numbers naming this list

    bool IsSimple() const { return (Simple & 0x7F) != 0; }
    void Assign(const TAutoList& other);
    void AssignToDoc(const TAutoList& other, TDoc& doc);
    // 0 simple bulleted, 1 simple numbered, 2 outline.
    int Kind() const;
    bool IsBulletLevel(int level) const;
    bool IsNumberedLevel(int level) const;
    bool IsBulletOnly() const;
    int UsedLevelCount() const { return IsSimple() ? 1 : ListLevelCount; }
};

TAutoList* ListOfHandle(int32_t handle);
TAutoList* NewAutoList();
TAutoList* CloneAutoList(const TAutoList& list);

bool IsBulletNumberStyle(int32_t style);
bool IsNumberNumberStyle(int32_t style);

bool SamePictureBullet(int32_t a, int32_t b);

enum : int { slIgnoreStart = 1, slStylesOnly = 2 };
bool SameAutoListLevels(const TAutoList& a, const TAutoList& b, int flags);

// One byte per level whose placeholder occurs: its first position, 1-based.
std::string BuildLevelNumbers(std::u16string_view levelText);

// Alternatives (number style, value) of a typed list number such as "1.",
// "(iv)" or "b)"; the level text is the typed text with the number replaced
// by the level-0 placeholder.
bool DetectTypedNumbering(std::u16string_view text, std::u16string* levelText, std::vector<int32_t>& kinds,
                          std::vector<int32_t>& values);

// One number in a number style; language is a Windows language identifier
// (styles 5-7). Bullets and none give an empty text.
std::u16string FormatListNumber(int32_t value, int32_t style, int32_t language);
