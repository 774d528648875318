#pragma once
// The Reveal formatting tool of the side panel: the scope box and the
// report or comparison text. The panel opens and closes the report's
// categories and lists, switches the direct-formatting report, shows the
// fragments its links name and steps through comparing formatting; the
// actions on styles, formats, languages and objects go to the unit that
// owns them.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "platform/vcl/Controls.h"
#include "shell/RevealReport.h"

class TComboBox;
class TDoc;
class THyperBox;
class THyperBoxHLink;
class TLabel;

class TRevealToolPanel : public TCustomControl {
public:
    explicit TRevealToolPanel(TComponent* owner);

    TLabel* ScopeLabel = nullptr;
    TComboBox* Scope = nullptr;
    THyperBox* Box = nullptr;
    TDoc* Doc = nullptr;
    // Keys of the occurrence lists shown open.
    std::set<std::u16string> OpenLists;
    TRevealLinks Links;
    // How often the text was built and how often the box was handed a new one.
    int Builds = 0;
    int TextBuilds = 0;
    // What the text was built from; the same state builds nothing.
    struct TBuiltFrom {
        TDoc* Doc = nullptr;
        uint32_t Version = 0, Content = 0;
        bool Whole = false, Direct = false;
        uint8_t Categories = 0, Compare = 0;
        TDocPos Caret{};
        size_t OpenLists = 0;
        bool operator==(const TBuiltFrom& o) const
        {
            return Doc == o.Doc && Version == o.Version && Whole == o.Whole && Direct == o.Direct &&
                   Categories == o.Categories && Compare == o.Compare && Caret.Par == o.Caret.Par &&
                   Caret.Offset == o.Caret.Offset && OpenLists == o.OpenLists;
        }
    } BuiltFrom;

    void Arrange();
    void LinkClicked(int32_t id, int32_t id2, const std::u16string& key, POINT at);
    // Shows the hovered link's fragment for a moment (the hover option).
    void HoverLink(const THyperBoxHLink* hot);
    std::vector<TDocRange> RangesOfKey(const std::u16string& key) const;
    void ScopeChanged();

protected:
    void Resize() override;
};

TWinControl* CreateRevealToolPanel(TWinControl* host);
// A Ctrl+click on a fragment link: the fragment is marked (locked) in the
// document while the selection stays as it was.
void MarkRevealFragment(TDoc& doc, const std::vector<TDocRange>& ranges);
void RefreshRevealTool(TWinControl* panel);

// What the report's links do beyond what the panel does itself (styles,
// formats, languages, objects, applying a fragment's formatting).
struct TRevealPanelHooks {
    // Acts on a link with its ids and the ranges its key names; true when
    // it did (dialogs). Default: nothing is done.
    bool (*LinkClick)(TDoc& doc, int32_t id, int32_t id2, const std::vector<TDocRange>& ranges, POINT at) =
        [](TDoc&, int32_t, int32_t, const std::vector<TDocRange>&, POINT) { return false; };
    // Deletes the named styles as one step. Default: nothing is deleted.
    bool (*DeleteStyles)(TDoc& doc, const std::vector<std::u16string>& names) =
        [](TDoc&, const std::vector<std::u16string>&) { return false; };
};
TRevealPanelHooks& RevealPanelHooks();
