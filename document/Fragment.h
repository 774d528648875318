#pragma once
// Sets of document ranges (selections, repaint ranges, search matches, the
// ranges undo restores), their pool, and the screen work an undoable step
// leaves for the post-action pass.
#include "document/Formats.h"
#include "foundation/Memory.h"

// A TMemory of 32-byte TDocRange records; never fewer than one range.
class TCompoundFragment : public TMemory {
public:
    TCompoundFragment();

    uint8_t Block = 0; // 1 for a block (column) selection, one range per line

    int Count() const { return Length() / int32_t(sizeof(TDocRange)); }
    void SetCount(int n);
    // No bounds check: callers stay within 0 .. Count() - 1.
    TDocRange& GetRange(int index) const { return reinterpret_cast<TDocRange*>(Data())[index]; }
    TDocRange& Active() const { return GetRange(FActive); }
    int ActiveIndex() const { return FActive; }

    void Reset();
    int IndexOfContainingRange(const TDocRange& r) const;
    bool Contains(const TCompoundFragment& f) const;
    void GetBounds(TDocRange& out) const;
    void SetSingleRange(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset);
    void AssignRanges(const TCompoundFragment& f);
    void Assign(const TMemory* source) override;
    bool SameRanges(const TCompoundFragment& f) const;
    void DeleteRange(int index);
    void InsertRange(int index, const TDocRange& r);
    void Normalize();
    void Subtract(const TCompoundFragment& f);
    // A span of oldLength characters at pos (one paragraph) became newLength characters.
    void AdjustForParReplace(const TDocPos& pos, int32_t oldLength, int32_t newLength);
    // The content of deleted was replaced by inserted.
    void AdjustForEdit(const TDocRange& deleted, const TDocRange& inserted);

private:
    friend TCompoundFragment* NewCompoundFragment();
    void ActivateLast() { FActive = Count() - 1; }

    int FActive = 0;
};

// Moves a range as the text does when deleted is replaced by inserted
// (positions inside deleted go to its start).
void AdjustRangeForEdit(TDocRange& r, const TDocRange& deleted, const TDocRange& inserted);
bool DocPosInFragment(const TDocPos& p, const TCompoundFragment& f);
bool DocPosInFragmentInclusive(const TDocPos& p, const TCompoundFragment& f);
// True for nullptr or for a fragment of exactly one empty range.
bool IsCollapsedFragment(const TCompoundFragment* f);

// ---- fragment pool ----------------------------------------------------------

TCompoundFragment* NewCompoundFragment();
TCompoundFragment* NewCompoundFragmentFromRange(const TDocRange& r);
TCompoundFragment* CloneCompoundFragment(const TCompoundFragment& f);
// Gives a fragment back (nullptr is ignored); it must not be used again.
void ReleaseCompoundFragment(TCompoundFragment* f);
// Gives a pooled fragment back when the scope ends, unless Take took it.
struct TFragmentLease {
    TCompoundFragment* F;
    explicit TFragmentLease(TCompoundFragment* f) : F(f) {}
    ~TFragmentLease() { ReleaseCompoundFragment(F); }
    TFragmentLease(const TFragmentLease&) = delete;
    TFragmentLease& operator=(const TFragmentLease&) = delete;
    TCompoundFragment& operator*() const { return *F; }
    TCompoundFragment* operator->() const { return F; }
    TCompoundFragment* Take()
    {
        TCompoundFragment* f = F;
        F = nullptr;
        return f;
    }
};
// Frees every pooled fragment.
void EmptyFragmentPool();
int FragmentPoolCount();
int FragmentPoolSlots();

// The other pane's selection of a split view; the view code adds its caret
// and scroll state.
class TSplitView_PaneData : public TCompoundFragment {
public:
    int32_t SplitPosition = 5000; // of 0..10000
    uint8_t SplitVertical = 0;    // the panes stand side by side
    uint8_t ActiveSecond = 0;     // the live pane is the right or lower one
    // The inactive pane's state; its selection is the fragment's ranges.
    TDocPos Caret{};
    int32_t OriginX = 0, OriginY = 0;
    int32_t Zoom = 100;
    uint8_t ZoomMode = 0;
    uint8_t ViewKind = 0;
};

// ---- post actions --------------------------------------------------------------

constexpr int32_t NoPage = INT32_MIN;

class TPostActions : public TObject {
public:
    TPostActions();
    ~TPostActions() override;
    TPostActions(const TPostActions&) = delete;
    TPostActions& operator=(const TPostActions&) = delete;

    void Reset();

    int32_t FirstPage = NoPage;    // first page to paginate again
    TDocRange Changed{};           // range to repaint; empty = none
    TDocPos Caret{};
    TCompoundFragment* Selection;  // pooled, owned
    int32_t ScrollX = NoPage;      // twips from the anchor position; NoPage = no anchor
    int32_t ScrollY = 0;
    TDocPos ScrollPos{};
};
