#include "shell/FastNav.h"

#include <algorithm>
#include <cstdio>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "foundation/BaseForms.h"
#include "foundation/Colors.h"
#include "foundation/Lists.h"
#include "platform/Brush.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/ReturnPoint.h"

namespace {

constexpr COLORREF FreeSlotColor = RGB(255, 250, 205), MarkedSlotColor = RGB(176, 196, 222);

bool SlotValid(const TFastNavigationSlot& s)
{
    if (!s.Doc || !s.Marks || s.Marks->empty())
        return false;
    TDocDispatcher* d = GetDocDispatcher();
    if (!d || std::find(d->OpenDocs.begin(), d->OpenDocs.end(), s.Doc) == d->OpenDocs.end())
        return false;
    const TList* markers = s.Doc->Markers;
    for (TField* f : *s.Marks)
        if (!markers || markers->IndexOf(f) < 0)
            return false;
    return true;
}

void FreeSlot(TFastNavigationSlot& s)
{
    delete s.Marks;
    s.Marks = nullptr;
    s.Doc = nullptr;
}

// The slot's marks in document order, as ranges.
void SlotRanges(const TFastNavigationSlot& s, std::vector<TDocRange>& out)
{
    out.clear();
    for (TField* f : *s.Marks)
        out.push_back(f->Range);
    std::sort(out.begin(), out.end(),
              [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) < 0; });
}

class TFastNavButton : public TCustomControl {
public:
    TFastNavButton(TComponent* owner, int slot) : TCustomControl(owner), Slot(slot) {}
    int Slot;

protected:
    void Paint() override
    {
        RECT r = ClientRect();
        HDC dc = Canvas()->Handle();
        FillRectColor(dc, r, FastNavSlot(Slot).Doc ? MarkedSlotColor : FreeSlotColor);
        LOGFONTW lf{};
        lf.lfHeight = -MulDiv(16, zrv::platform::ScreenDpi(), 72);
        lf.lfWeight = FW_BOLD;
        const std::u16string face = u"Liberation Sans";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        const std::u16string digit(1, char16_t(u'0' + Slot));
        DrawTextW(dc, digit.c_str(), 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

class TFastNavForm : public TFormEx {
public:
    TFastNavForm() : TFormEx(nullptr)
    {
        SetCaption(u"Fast Navigation");
        BorderStyle = bsDialog;
        BorderIcons = biSystemMenu | biHelp;
        SetHelpTopic(37800);
        KeyPreview = true;
        const int u = ScaleByUIFont(40);
        const int d = 2 * MulDiv(5, zrv::platform::ScreenDpi(), 96);
        SetClientSize(13 * d + 10 * u, 5 * u);
        auto* label = new TLabel(this);
        label->AutoSize = false;
        label->WordWrap = true;
        label->SetParent(this);
        label->SetBounds(2 * d, 2 * d, ClientWidth() - 4 * d, u * 24 / 10);
        label->SetCaption(
            u"Press a digit key or click a button below to mark the current document location as a destination "
            u"for fast navigation. You could then navigate to that location by pressing Ctrl and the associated "
            u"digit key (Ctrl+1, Ctrl+2, and so on).\r\rTo exclude a previously marked location from fast "
            u"navigation, press the corresponding digit key or click a blue-colored button below.");
        for (int i = 0; i < 10; ++i) {
            auto* b = new TFastNavButton(this, (i + 1) % 10);
            b->SetParent(this);
            b->SetBounds(2 * d + i * (d + u), ClientHeight() - u * 18 / 10, u, u);
            b->ShowHint = true;
            b->OnClick = [this, b](TObject*) { ToggleSlot(b->Slot); };
            Buttons.push_back(b);
        }
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
            if (key == VK_ESCAPE) {
                ModalResult = mrCancel;
                key = 0;
            } else if (key >= '0' && key <= '9') {
                ToggleSlot(key - '0');
                key = 0;
            }
        };
        UpdateButtonHints();
    }

    std::vector<TFastNavButton*> Buttons;

    void UpdateButtonHints()
    {
        for (auto it = Buttons.rbegin(); it != Buttons.rend(); ++it) {
            TFastNavButton* b = *it;
            const TFastNavigationSlot& s = FastNavSlot(b->Slot);
            if (!s.Doc || !s.Marks || s.Marks->empty()) {
                b->Hint.clear();
                continue;
            }
            std::u16string name = s.Doc->FileName.empty() ? s.Doc->GetDisplayFileName() : s.Doc->FileName;
            if (!(LiveOptions().General->Flags & goFullFileNames)) {
                const size_t slash = name.find_last_of(u"/\\");
                if (slash != std::u16string::npos)
                    name = name.substr(slash + 1);
            }
            std::vector<TDocRange> ranges;
            SlotRanges(s, ranges);
            TDocPos at = ranges.front().Start;
            char place[48];
            if (s.Doc->ViewKind == 0) {
                LocatePosition(*s.Doc, at, false);
                std::snprintf(place, sizeof place, " (page %d)", int(at.PageIndex + 1));
            } else {
                std::snprintf(place, sizeof place, " (paragraph %d)", int(at.Par + 1));
            }
            b->Hint = name + zrv::platform::Utf8ToUtf16(place) +
                      u"\r\rClick to remove this location from fast navigation.";
        }
    }

    void ToggleSlot(int slot)
    {
        ValidateFastNavMarks();
        TFastNavigationSlot& s = FastNavSlot(slot);
        if (s.Doc) {
            FreeSlot(s);
            UpdateButtonHints();
            Invalidate();
            for (auto* b : Buttons)
                b->Invalidate();
            return;
        }
        if (TDoc* doc = GetActiveDoc())
            MarkFastNavSlot(*doc, slot);
        ModalResult = mrOk;
    }
};

} // namespace

TFastNavigationSlot& FastNavSlot(int digit)
{
    return (*CreateDocDispatcher()->FastNavSlots)[size_t(std::clamp(digit, 0, 9))];
}

void MarkFastNavSlot(TDoc& doc, int digit)
{
    TFastNavigationSlot& s = FastNavSlot(digit);
    // A step that only marks places: closing after it asks nothing.
    doc.NameOverride = onFastNavigation;
    PerformOperation(&doc, TOpSetFastNavigationMark{.Slot = &s});
    doc.NameOverride = NoNameOverride;
    if (s.Marks && !s.Marks->empty())
        s.Doc = &doc;
}

void ValidateFastNavMarks()
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    for (auto& s : *d->FastNavSlots)
        if (s.Doc && !SlotValid(s))
            FreeSlot(s);
}

void ForgetFastNavMarksOf(TDoc* doc)
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    for (auto& s : *d->FastNavSlots)
        if (s.Doc == doc)
            FreeSlot(s);
}

bool GoToFastNavMark(int digit)
{
    if (!GetDocDispatcher())
        return false;
    ValidateFastNavMarks();
    TFastNavigationSlot& s = FastNavSlot(digit);
    if (!s.Doc)
        return false;
    // The first jump remembers where the user was, for the way back.
    SetReturnPointFromActiveDoc();
    TDoc& doc = *s.Doc;
    ActivateDocument(doc);
    std::vector<TDocRange> ranges;
    SlotRanges(s, ranges);
    const TDocRange& first = ranges.front();
    SetSelection(doc, first.Start.Par, first.Start.Offset, 0, first.End.Offset, first.End.Par);
    for (size_t i = 1; i < ranges.size(); ++i)
        SetSelection(doc, ranges[i].Start.Par, ranges[i].Start.Offset, ssAddToSaved, ranges[i].End.Offset,
                     ranges[i].End.Par);
    doc.SelAnchor = first.Start;
    MoveCaretWithSelection(doc, ranges.size() == 1 && !IsDocRangeEmpty(first) ? first.End : first.Start, 2, 0);
    ScrollToCaret(doc, smRoomAround);
    return true;
}

void ShowFastNavigation()
{
    TFastNavForm form;
    form.ShowModal();
}
