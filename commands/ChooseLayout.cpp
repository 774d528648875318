#include "commands/ChooseLayout.h"

#include <algorithm>

#include "editing/Editing.h"
#include "editing/KeyboardLayouts.h"
#include "foundation/DialogWatch.h"
#include "foundation/Languages.h"
#include "foundation/Units.h"


namespace {

int IndexOf(const std::vector<HKL>& list, HKL h)
{
    const auto it = std::find(list.begin(), list.end(), h);
    return it == list.end() ? -1 : int(it - list.begin());
}

} // namespace

TChooseKeyLayoutForm::TChooseKeyLayoutForm(TComponent* AOwner, const std::vector<HKL>& layouts, HKL source, HKL dest)
    : TStdDlgForm(AOwner), Layouts(layouts), Source(source), Dest(dest)
{
    SetCaption(u"Convert Between Keyboard Layouts");
    Position = poMainFormCenter;
    SetClientSize(ScaleByUIFont(385), ScaleByUIFont(158));
    std::vector<std::u16string> names;
    for (HKL h : Layouts)
        names.push_back(GetLanguageName(int32_t(h & 0xFFFF)));
    auto list = [&](TListBox*& bx, int left) {
        bx = new TListBox(this);
        bx->SetParent(this);
        bx->SetBounds(ScaleByUIFont(left), ScaleByUIFont(44), ScaleByUIFont(177), ScaleByUIFont(69));
        bx->SetItems(names);
        bx->OnChange = [this](TObject* s) { BxClick(s); };
        bx->OnDblClick = [this](TObject* s) { ButtonRowClick(s); };
    };
    auto label = [&](TLabel*& l, const char16_t* caption, int left, int height, TListBox* focus) {
        l = new TLabel(this);
        l->SetParent(this);
        l->AutoSize = false;
        l->WordWrap = true;
        l->SetCaption(caption);
        l->FocusControl = focus;
        l->SetBounds(ScaleByUIFont(left), ScaleByUIFont(12), ScaleByUIFont(175), ScaleByUIFont(height));
    };
    list(SrcBx, 9);
    list(DestBx, 198);
    label(A, u"Keyboard layout &wrongly used to type text:", 9, 30, SrcBx);
    label(B, u"Keyboard layout to be u&sed to type text:", 198, 31, DestBx);
    FButtons->CreateButtons();
    ShowSelection();
    SetActiveControl(SrcBx);
}

HKL TChooseKeyLayoutForm::OtherLayoutThan(HKL layout) const
{
    for (HKL h : Layouts)
        if (h != layout)
            return h;
    return layout;
}

void TChooseKeyLayoutForm::ShowSelection()
{
    AllowUpdates = false;
    SrcBx->SetItemIndex(IndexOf(Layouts, Source));
    DestBx->SetItemIndex(IndexOf(Layouts, Dest));
    AllowUpdates = true;
}

void TChooseKeyLayoutForm::BxClick(TObject* sender)
{
    if (!AllowUpdates)
        return;
    if (sender == SrcBx && SrcBx->ItemIndex() >= 0) {
        Source = Layouts[size_t(SrcBx->ItemIndex())];
        if (Source == Dest)
            Dest = OtherLayoutThan(Source);
    } else if (sender == DestBx && DestBx->ItemIndex() >= 0) {
        Dest = Layouts[size_t(DestBx->ItemIndex())];
        if (Dest == Source)
            Source = OtherLayoutThan(Dest);
    }
    ShowSelection();
}

bool ChooseKeyLayouts(const std::vector<HKL>& layouts, HKL& source, HKL& dest)
{
    TChooseKeyLayoutForm f(nullptr, layouts, source, dest);
    if (ShowDialog(f) != mrOk)
        return false;
    source = f.Source;
    dest = f.Dest;
    return true;
}

void InstallChooseLayout()
{
    EditingServices.ChooseLayouts = [](const std::vector<HKL>& layouts, int32_t& source, int32_t& dest) {
        if (source < 0 || dest < 0 || size_t(source) >= layouts.size() || size_t(dest) >= layouts.size())
            return false;
        HKL s = layouts[size_t(source)], d = layouts[size_t(dest)];
        if (!ChooseKeyLayouts(layouts, s, d))
            return false;
        source = int32_t(std::find(layouts.begin(), layouts.end(), s) - layouts.begin());
        dest = int32_t(std::find(layouts.begin(), layouts.end(), d) - layouts.begin());
        return true;
    };
}
