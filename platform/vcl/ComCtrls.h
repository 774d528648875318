#pragma once
// Track bars, page controls with their sheets, speed buttons and image lists.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

enum TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    TTrackBarOrientation Orientation = trHorizontal;
    int Position() const { return FPosition; }
    void SetPosition(int v);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetRange(int min, int max);
    int Frequency = 1;
    int PageSize = 2;
    TNotifyEvent OnChange;

protected:
    void CreateHosted() override;
    void Apply();
    int FPosition = 0, FMin = 0, FMax = 10;
    bool FUpdating = false;
};

enum TUDBtnType { btNext, btPrev };

// The pair of arrow buttons beside a number edit; holding one repeats.
class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);
    // btNext for the upper arrow, btPrev for the lower one.
    std::function<void(TObject* Sender, TUDBtnType Button)> OnArrowClick;
    void ClickArrow(TUDBtnType button);

protected:
    void CreateHosted() override;
};

class TPageControl;

// A page of a page control; its controls stand on it.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* p);
    int PageIndex() const;
    bool TabVisible = true;

protected:
    void TextChanged() override;
    TPageControl* FPageControl = nullptr;
    friend class TPageControl;
};

// Tabs across the top; the active sheet fills the area below them.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return int(FPages.size()); }
    TTabSheet* Pages(int i) const { return FPages[size_t(i)]; }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return FActive; }
    void SetActivePageIndex(int i);
    // The next (or previous) page with a tab, round from the last to the
    // first, becomes active as a click on its tab makes it; focus on the
    // page that goes moves to the first control of the new one. False when
    // no other page has a tab.
    bool SelectNextPage(bool forward);
    // The area a sheet covers, in the control's client coordinates.
    RECT DisplayRect() const;
    // Some page shows a tab (a wizard's pages show none).
    bool AnyTabVisible() const;
    TNotifyEvent OnChange;
    std::function<void(TObject*, bool& allow)> OnChanging;

    // Internal.
    void InsertPage(TTabSheet* p);
    void RemovePage(TTabSheet* p);
    void PageCaptionChanged(TTabSheet* p);

protected:
    void CreateHosted() override;
    void Resize() override;
    void Reload();
    void LayoutSheets();
    // OnChanging may refuse; then the tabs show the active page again.
    bool ChangeActivePage(int i);
    std::vector<TTabSheet*> FPages;
    int FActive = -1;
    bool FUpdating = false;
};

// Ctrl+Tab and Ctrl+PageDown (forward), Ctrl+Shift+Tab and Ctrl+PageUp in
// a form: the innermost page control holding the focus turns its page, or
// in a dialog the one page control with tabs wherever the focus is. True
// when a page control took the key.
bool TurnPageByKey(TCustomForm& form, bool dialog, bool forward);

// A flat button drawn by its parent; buttons of one group index stay
// down one at a time.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Flat = true;
    bool Down() const { return FDown; }
    void SetDown(bool v);
    void Click() override;

protected:
    void Paint() override;
    bool FDown = false;
};

// Pictures of one size kept in order; drawn by index.
class TImageList : public TComponent {
public:
    TImageList(TComponent* AOwner, int width = 16, int height = 16);
    ~TImageList() override;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    // Copies the bitmap; returns its index, -1 when the size differs.
    int Add(HBITMAP bitmap);
    void Delete(int index);
    void Clear();
    // Draws picture index at (x, y); pixels of the transparent colour stay.
    void Draw(HDC dc, int x, int y, int index) const;
    COLORREF TransparentColor = 0xFF00FF;

private:
    int FWidth, FHeight;
    std::vector<HBITMAP> FImages;
};
