#include "foundation/MenuRes.h"

#include <string>
#include <utility>
#include <vector>

#include "foundation/BaseForms.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"


namespace {

struct TFixedSubmenu {
    int32_t Id;
    const char16_t* Caption;
    const char* Resource;
};
constexpr TFixedSubmenu FixedSubmenus[] = {{3370, u"Pa&ste Options", "PASTEOPTIONS"},
                                           {16119, u"Cell Alignment", "CELLALIGN"}};

// Reads one level into parent; returns at its 255 or at the end.
void ReadLevel(std::span<const uint8_t> data, size_t& pos, TMenuItem* parent,
               std::vector<std::pair<TMenuItem*, int>>& fixed)
{
    while (pos < data.size()) {
        const uint8_t b = data[pos++];
        if (b == 255)
            return;
        if (b == 254) {
            TMenuItem* last = parent->Count() ? parent->Items(parent->Count() - 1) : nullptr;
            // A submenu with no item before it is read into a throwaway level.
            TMenuItem scratch(nullptr);
            ReadLevel(data, pos, last ? last : &scratch, fixed);
            continue;
        }
        if (pos + b + 4 > data.size()) {
            pos = data.size();
            return;
        }
        auto* item = new TMenuItem(nullptr);
        item->Caption = zrv::platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data.data() + pos), b));
        pos += b;
        const uint8_t* q = data.data() + pos;
        item->Tag = int32_t(uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24);
        pos += 4;
        parent->Add(item);
        for (const TFixedSubmenu& f : FixedSubmenus)
            if (item->Tag == f.Id) {
                item->Caption = f.Caption;
                AppendMenuResource(item, f.Resource);
                fixed.emplace_back(item, item->Count());
            }
    }
}

bool LoadInto(TMenuItem* root, std::string_view name)
{
    const std::span<const uint8_t> data = zrv::platform::LoadResourceData("_MENU", name);
    std::vector<std::pair<TMenuItem*, int>> fixed;
    size_t pos = 0;
    ReadLevel(data, pos, root, fixed);
    bool removed = false;
    for (auto& [item, keep] : fixed)
        while (item->Count() > keep) {
            delete item->Items(item->Count() - 1);
            removed = true;
        }
    return removed;
}

TPopupMenu* g_merged = nullptr;

}

bool LoadMenuResource(TMenu* menu, std::string_view name) { return LoadInto(menu->Items(), name); }

void AppendMenuResource(TMenuItem* item, std::string_view name)
{
    TPopupMenu temp(nullptr);
    LoadInto(temp.Items(), name);
    while (temp.Items()->Count() > 0)
        item->Add(temp.Items()->Items(0));
}

TMenuItem* FindMenuItemByCommand(TMenuItem* root, int32_t id)
{
    if (!root)
        return nullptr;
    for (int i = root->Count() - 1; i >= 0; --i)
        if (TMenuItem* found = FindMenuItemByCommand(root->Items(i), id))
            return found;
    return root->Tag == id ? root : nullptr;
}

TMenuItem* FindMenuItemByCommand(TMenu* menu, int32_t id) { return menu ? FindMenuItemByCommand(menu->Items(), id) : nullptr; }

TMenuItem* CopyMenuItem(const TMenuItem* item)
{
    auto* copy = new TMenuItem(nullptr);
    copy->Caption = item->Caption;
    copy->ShortCut = item->ShortCut;
    copy->Checked = item->Checked;
    copy->Enabled = item->Enabled;
    copy->Visible = item->Visible;
    copy->Default = item->Default;
    copy->RadioItem = item->RadioItem;
    copy->GroupIndex = item->GroupIndex;
    copy->ImageIndex = item->ImageIndex;
    copy->OnClick = item->OnClick;
    copy->Tag = item->Tag;
    for (int i = 0; i < item->Count(); ++i)
        copy->Add(CopyMenuItem(item->Items(i)));
    return copy;
}

TPopupMenu* ShowMergedPopupMenu(int x, int y, std::span<TMenu* const> menus)
{
    FreeMergedPopupMenu();
    g_merged = new TPopupMenu(nullptr);
    size_t count = menus.size();
    while (count > 0 && !menus[count - 1])
        --count;
    for (size_t i = 0; i < count; ++i) {
        TMenu* m = menus[i];
        if (!m) {
            auto* line = new TMenuItem(nullptr);
            line->Caption = u"-";
            g_merged->Items()->Add(line);
            continue;
        }
        if (auto* popup = dynamic_cast<TPopupMenu*>(m); popup && popup->OnPopup)
            popup->OnPopup(popup);
        for (int k = 0; k < m->Items()->Count(); ++k)
            g_merged->Items()->Add(CopyMenuItem(m->Items()->Items(k)));
    }
    BaseFormHooks().UpdateMergedMenu(g_merged);
    g_merged->Popup(x, y);
    return g_merged;
}

TPopupMenu* LastMergedPopupMenu() { return g_merged; }

void FreeMergedPopupMenu()
{
    delete g_merged;
    g_merged = nullptr;
}
