#include "commands/FormatPalette.h"

#include <algorithm>
#include <memory>
#include <set>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FormatBandHooks.h"
#include "commands/HotKeyDialogs.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarManager.h"
#include "document/Doc.h"
#include "document/FormatClipboard.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "editing/Format.h"
#include "formats/native/DocIO.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/RtfLine.h"
#include "foundation/Settings.h"
#include "foundation/ValEdit.h"
#include "platform/Format.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"

using zrv::platform::Utf16ToUtf8;

namespace {

constexpr int kMaxNameLength = 255;

std::unique_ptr<TFormatPalette>& Palette()
{
    static std::unique_ptr<TFormatPalette> palette;
    return palette;
}

std::string DefaultText()
{
    const auto data = zrv::platform::FindResourceData("FMTPALETTE", "FMTPALETTE");
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

// The palette as the settings were read at start.
std::string StoredText()
{
    TOptionsHolder* holder = GetOptionsHolder();
    TSettingsStorage* s = holder ? holder->GetStorage() : nullptr;
    if (!s)
        return {};
    s->SelectKey("General");
    return s->ReadLongText("FormatPalette", "");
}

bool Ask(const std::string& text) { return AskMessageBox(text, mkConfirmation, mbYes | mbNo) == mrYes; }

void Inform(const std::u16string& text) { AskMessageBox(Utf16ToUtf8(text), mkWarning, mbOK); }

// The item goes into the Format Brush and the paragraph format clipboard.
void LoadIntoBrush(const TFormatPalette& p, int i)
{
    TFormatBrush& brush = FormatBrush();
    p.ItemFormats(i, brush.CharFormat, brush.ParFormat);
    brush.CharFormatCopied = true;
    brush.StyleName.clear();
    brush.Rows.clear();
    brush.TableKind = 0;
    SetParFormatClipboard(brush.ParFormat, u"");
}

void Refresh()
{
    RefreshMainUI();
    ToolbarServices().FocusActiveDocument();
}

void BrushFromItem(TFormatPalette& p, int i)
{
    if (GetCommandManager()->MouseToolMode == mtFormatBrush) {
        ExecuteCommand(cmMouseToolOff);
    } else {
        ExecuteCommand(cmFormatBrush);
        if (i >= 0 && i < p.Count())
            LoadIntoBrush(p, i);
    }
    Refresh();
}

void ApplyItem(TFormatPalette& p, int i)
{
    if (i < 0 || i >= p.Count())
        return;
    LoadIntoBrush(p, i);
    GetCommandManager()->StateFlags |= csfApplyingPaletteItem;
    ExecuteCommand(cmApplyFormatBrush);
    GetCommandManager()->StateFlags &= ~csfApplyingPaletteItem;
    ToolbarServices().FocusActiveDocument();
}

bool EditItem(TFormatPalette& p, int i, int32_t id)
{
    TStyle& item = *p.Item(i);
    const TFormatBandHooks& h = FormatBandHooks();
    switch (id) {
    case cmPaletteFont: return h.ShowFontFormatDialog(item.CharFormat, 1, 9100);
    case cmPaletteParagraph: {
        const int32_t own = GetParAttr(item.ParFormat, ppStyle);
        const bool ok = h.ShowParagraphFormatDialog(item.ParFormat, 1, 10100);
        SetParAttr(item.ParFormat, ppStyle, own);
        return ok;
    }
    case cmPaletteName: {
        std::u16string name = item.Name;
        if (!EditStringDialog(name, u"Format Name",
                              [&](const std::u16string& text) { return CheckPaletteItemName(p, i, text); }))
            return false;
        item.Name = item.DisplayName = name;
        return true;
    }
    case cmPaletteHotKey: {
        uint32_t key = uint32_t(item.HotKey);
        if (!HotKeyDialog(key, Format(u"Format Palette item (%s)", {item.Name}), true))
            return false;
        // The dialog took the key from any other item already.
        item.HotKey = int32_t(key);
        return true;
    }
    default: return false;
    }
}

} // namespace

// ---- the palette -----------------------------------------------------------------------------------

TFormatPalette::TFormatPalette()
{
    const std::string stored = StoredText();
    if (!stored.empty() && LoadFromText(stored))
        Stored = true;
    else
        LoadDefault();
}

TFormatPalette::~TFormatPalette() { delete Doc; }

bool TFormatPalette::LoadFromText(const std::string& rtf)
{
    delete Doc;
    Doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    InitOpeningOptions(options, rtf.data(), int32_t(rtf.size()));
    options.Format = dfmtRtf;
    // The items are the file's styles, not the program's built-in ones.
    const bool suppress = StyleManager && StyleManager->Suppress;
    if (StyleManager)
        StyleManager->Suppress = true;
    bool ok = rtf.starts_with("{\\rtf") && Doc->Open(options) && Doc->StyleList;
    if (StyleManager)
        StyleManager->Suppress = suppress;
    if (!ok) {
        delete Doc;
        Doc = NewDocWithoutForm();
        // An empty palette: the base style alone.
        for (TStyleList* list = Doc->StyleList; list && list->Count() > 1;)
            list->DeleteStyle(list->Count() - 1);
    }
    Doc->Zoom = 100;
    Selected = std::min(Selected, Count() - 1);
    return ok;
}

void TFormatPalette::LoadDefault()
{
    LoadFromText(DefaultText());
    Stored = false;
}

std::string TFormatPalette::Text() const
{
    TDocSavingOptions save;
    save.Destination = 1;
    save.Format = dfmtRtf;
    GetMainTextRange(Doc, save.Range);
    std::unique_ptr<TMemory> mem(NewMemory());
    save.Memory = mem.get();
    if (Doc->SaveToFile(save) != 0)
        return {};
    return RtfOnOneLine(std::string_view(reinterpret_cast<const char*>(mem->Data()), size_t(mem->Length())));
}

void TFormatPalette::Save(TIniFile* ini)
{
    if (!ini || !Stored)
        return;
    const std::string text = Text();
    if (!text.empty())
        ini->WriteString("FormatPalette", text);
}

int TFormatPalette::Count() const { return Doc && Doc->StyleList ? std::max(0, Doc->StyleList->Count() - 1) : 0; }

TStyle* TFormatPalette::Item(int i) const { return i >= 0 && i < Count() ? Doc->StyleList->Style(i + 1) : nullptr; }

void TFormatPalette::ItemFormats(int i, TCharFormat& chars, TParFormat& pars) const
{
    const TStyle* item = Item(i);
    if (!item) {
        SetCharFormatUndefined(chars);
        SetParFormatUndefined(pars);
        return;
    }
    chars = item->CharFormat;
    pars = item->ParFormat;
    SetParAttrUndefined(pars, ppStyle);
    SetParAttrUndefined(pars, ppList);
}

bool TFormatPalette::IsInBrush(int i) const
{
    if (!Item(i))
        return false;
    TCharFormat chars;
    TParFormat pars;
    ItemFormats(i, chars, pars);
    const TFormatBrush& brush = FormatBrush();
    TParFormat clip = ParFormatClipboard.Format;
    SetParAttrUndefined(clip, ppStyle);
    SetParAttrUndefined(clip, ppList);
    // Byte for byte: an undefined property must be undefined in the brush too.
    return brush.CharFormatCopied && std::equal(std::begin(chars.P), std::end(chars.P), std::begin(brush.CharFormat.P)) &&
           std::equal(std::begin(clip.B), std::end(clip.B), std::begin(pars.B));
}

std::u16string TFormatPalette::NewItemName() const
{
    std::set<int> used;
    for (int i = 0; i < Count(); ++i) {
        const std::u16string& name = Item(i)->Name;
        if (name.size() > 7 && name.compare(0, 7, u"Format ") == 0) {
            const std::string digits = Utf16ToUtf8(name.substr(7));
            if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 9)
                used.insert(std::stoi(digits));
        }
    }
    int n = 1;
    while (used.count(n))
        ++n;
    return Format(u"Format %d", {n});
}

int TFormatPalette::AddItem(const TCharFormat* chars)
{
    TStyleList& list = *Doc->StyleList;
    auto* style = new TStyle(&list);
    style->Name = style->DisplayName = NewItemName();
    style->BasedOn = 0;
    if (chars)
        style->CharFormat = *chars;
    list.AddStyle(style);
    const int index = list.Count() - 1;
    style->NextStyle = index;
    SetParAttr(style->ParFormat, ppStyle, index);
    Selected = index - 1;
    NoteChange();
    return Selected;
}

void TFormatPalette::DeleteItem(int i)
{
    if (!Item(i))
        return;
    Doc->StyleList->DeleteStyle(i + 1);
    Selected = std::min(i, Count() - 1);
    NoteChange();
}

bool TFormatPalette::MoveItem(int i, int delta)
{
    const int j = i + delta;
    if (!Item(i) || !Item(j))
        return false;
    TStyleList& list = *Doc->StyleList;
    list.Exchange(i + 1, j + 1);
    for (int k : {i + 1, j + 1}) {
        list.Style(k)->NextStyle = k;
        SetParAttr(list.Style(k)->ParFormat, ppStyle, k);
    }
    Selected = j;
    NoteChange();
    return true;
}

int TFormatPalette::FindByHotKey(uint32_t key) const
{
    for (int i = 0; key && i < Count(); ++i)
        if (uint32_t(Item(i)->HotKey) == key)
            return i;
    return -1;
}

void TFormatPalette::NoteChange()
{
    Stored = true;
    if (Changed)
        Changed();
}

TFormatPalette& GetFormatPalette()
{
    if (!Palette())
        Palette() = std::make_unique<TFormatPalette>();
    return *Palette();
}

bool FormatPaletteExists() { return Palette() != nullptr; }

void FreeFormatPalette() { Palette().reset(); }

// ---- names and commands ----------------------------------------------------------------------------

bool CheckPaletteItemName(const TFormatPalette& palette, int item, const std::u16string& name)
{
    if (name.empty()) {
        Inform(u"This value cannot be blank.");
        return false;
    }
    if (int(name.size()) > kMaxNameLength) {
        Inform(Format(u"Format name cannot be longer than %d characters.", {kMaxNameLength}));
        return false;
    }
    for (int i = 0; i < palette.Count(); ++i)
        if (i != item && SameStyleName(palette.Item(i)->Name, name)) {
            Inform(Format(
                u"The Format Palette already includes a format with the \"%s\" name.\rPlease choose another name.",
                {name}));
            return false;
        }
    return true;
}

bool ExecutePaletteCommand(int32_t id)
{
    TFormatPalette& p = GetFormatPalette();
    const int i = p.Selected;
    switch (id) {
    case cmAddPaletteFormat: p.AddItem(nullptr); break;
    case cmPaletteFont:
    case cmPaletteParagraph:
    case cmPaletteName:
    case cmPaletteHotKey:
        if (p.Item(i) && EditItem(p, i, id))
            p.NoteChange();
        break;
    case cmDeletePaletteFormat:
        if (p.Item(i) && Ask("Are you sure that you want to delete the highlighted format?"))
            p.DeleteItem(i);
        break;
    case cmRestoreDefaultFormatPalette:
        if (Ask("Are you sure that you want to restore the default Format Palette?")) {
            p.LoadDefault();
            p.Selected = p.Count() > 0 ? 0 : -1;
            if (p.Changed)
                p.Changed();
        }
        break;
    case cmBrushFromPaletteFormat: BrushFromItem(p, i); break;
    case cmApplyPaletteFormat: ApplyItem(p, i); break;
    default: return false;
    }
    return true;
}

void UsePaletteItem(int i)
{
    TFormatPalette& p = GetFormatPalette();
    if (!p.Item(i))
        return;
    TDoc* doc = GetCommandTargetDoc();
    if (doc && HasSelection(*doc) && GetCommandManager()->MouseToolMode != mtFormatBrush) {
        ApplyItem(p, i);
        return;
    }
    if (GetCommandManager()->MouseToolMode != mtFormatBrush)
        ExecuteCommand(cmFormatBrush);
    LoadIntoBrush(p, i);
    Refresh();
}

void AppendPickedFormat(TDoc& doc, const TDocPos& pos)
{
    TCharFormat chars;
    GetCharFormatAtPos(doc, pos, chars);
    GetFormatPalette().AddItem(&chars);
}

void DropPaletteHotKey(uint32_t key)
{
    if (!FormatPaletteExists())
        return;
    TFormatPalette& p = GetFormatPalette();
    if (TStyle* item = p.Item(p.FindByHotKey(key))) {
        item->HotKey = 0;
        p.NoteChange();
    }
}

void InstallFormatPalette()
{
    HotKeyHooks().PaletteUsesKey = [](uint32_t key) { return GetFormatPalette().FindByHotKey(key) >= 0; };
    HotKeyHooks().ApplyPaletteHotKey = [](uint32_t key) {
        const int i = GetFormatPalette().FindByHotKey(key);
        if (i < 0)
            return false;
        UsePaletteItem(i);
        return true;
    };
    OptionsHooks().SaveFormatPalette = [](TIniFile* ini) {
        if (FormatPaletteExists()) {
            GetFormatPalette().Save(ini);
            return;
        }
        // Not used this run: the stored palette goes back as it was read.
        if (const std::string stored = StoredText(); ini && !stored.empty())
            ini->WriteString("FormatPalette", stored);
    };
}
