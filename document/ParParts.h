#pragma once
// The part of each paragraph a range covers, walked paragraph by paragraph:
//   for (const auto [par, from, to] : ParPartsOf(doc, r)) ...
// The walk stops at the range's last paragraph or the document's end, read
// again at every step, so a body may change the document's paragraphs.
#include <algorithm>
#include <cstdint>

#include "document/Doc.h"
#include "document/Formats.h"

struct TParPart {
    int32_t Par;
    int32_t From; // the range's start offset in its first paragraph, else 0
    int32_t To;   // the range's end offset in its last paragraph (at most the
                  // paragraph's length), else the paragraph's length
};

class TParParts {
public:
    TParParts(const TDoc& doc, const TDocRange& r) : FDoc(doc), FRange(r) {}

    struct TEnd {};
    class TIter {
    public:
        TIter(const TParParts& owner, int32_t par) : FOwner(owner), FPar(par) {}
        TParPart operator*() const { return FOwner.PartOf(FPar); }
        TIter& operator++()
        {
            ++FPar;
            return *this;
        }
        bool operator!=(TEnd) const { return FPar <= FOwner.FRange.End.Par && FPar < FOwner.FDoc.ParCount(); }

    private:
        const TParParts& FOwner;
        int32_t FPar;
    };

    TIter begin() const { return TIter(*this, std::max(FRange.Start.Par, 0)); }
    TEnd end() const { return {}; }

    TParPart PartOf(int32_t par) const
    {
        const int32_t length = FDoc.GetParLength(par);
        return {par, par == FRange.Start.Par ? FRange.Start.Offset : 0,
                par == FRange.End.Par ? std::min(FRange.End.Offset, length) : length};
    }

private:
    const TDoc& FDoc;
    const TDocRange FRange;
};

inline TParParts ParPartsOf(const TDoc& doc, const TDocRange& r) { return TParParts(doc, r); }
