#pragma once
// The list-numbering pass: the number of every list paragraph and the
// content of its number paragraph, recomputed after each change.
#include <cstdint>
#include <string>
#include <vector>

class TAutoList;
class TDoc;
class TPar;
struct TListLevel;

// What lists and their numbering pass ask of shapes, tables and layout.
// Every slot starts as a function that answers as no layout and no window.
struct TNumberingServices {
    // Lays the number paragraph out and sets its shift (LabelOffset);
    // hasText is false when the level gave no number, only its follower
    // (default: the label stays as made).
    void (*LayOutLabel)(TDoc& doc, TPar* owner, TPar* label, const TListLevel& level, bool hasText) =
        [](TDoc&, TPar*, TPar*, const TListLevel&, bool) {};
    // Height in pixels of a picture bullet, 0 when unknown; -1 until
    // installed, which leaves the label's picture scale alone.
    int32_t (*PictureHeight)(int32_t shape) = [](int32_t) { return int32_t(-1); };
    // A copy of a picture bullet made in another document (default: the
    // shape is shared).
    int32_t (*CopyPictureBullet)(int32_t shape, TDoc& doc) = [](int32_t shape, TDoc&) { return shape; };
};
extern TNumberingServices NumberingServices;

// insideUpdate: run from the post-operation update (no post actions of its own).
void RenumberLists(TDoc& doc, bool insideUpdate = false);
// The list level that numbers the paragraph, nullptr when it is in no list.
const TListLevel* ListLevelOfParagraph(TDoc& doc, const TPar* par);
// The number of a list paragraph from the last pass (0 when it has none).
int32_t ListNumberOf(TDoc& doc, TPar* par);
// One number as text; the paragraph's last character gives the language of styles 5-7.
std::u16string FormatListNumber(TDoc& doc, TPar* par, int32_t value, int32_t style);
// The level text with each placeholder shown as its level's start number;
// strings, when given, get each replacement with its level.
std::u16string FormatLevelTextSample(const TAutoList& list, int level, int32_t language,
                                     std::vector<std::pair<std::u16string, int>>* strings);
// Copies of every list definition, and putting them back (the copies are freed).
std::vector<TAutoList*> CloneLists(TDoc& doc);
void RestoreLists(TDoc& doc, std::vector<TAutoList*>& copies);
