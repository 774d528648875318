#pragma once
// The "List" dialog: one list definition edited at one level as a simple
// bulleted list, a simple numbered list or an outline of nine levels, with
// a live preview, the List Gallery below it (its toolbar edits the gallery
// at once) and, while a style is edited, the list formats of the other
// styles to tie the style to.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "dialogs/ListPreview.h"
#include "document/Lists.h"

class TDoc;
class TLevelTextEdit;
class TListGalleryBox;
class TPaintBox;
class TSpeedButton;
class TStyle;
class TStyleList;

// Flags of ShowListFormatDialog.
enum : uint32_t { lfShowGallery = 1, lfNoListEntry = 2, lfOnlyOwnKind = 4, lfApplyTo = 8 };

// What the dialog is opened on besides the list.
struct TListDialogContext {
    TDoc* Doc = nullptr;                  // lists, shapes and language; may be null
    std::u16string Caption = u"List";
    uint32_t Flags = 0;
    TGenerateListPreviewOptions Options;  // the style edited and the linked names
    // While a style is edited: the lists of the other styles, to tie the
    // style to (nothing while an enclosing dialog has one in force).
    std::vector<TAutoList*> StyleCandidates;
};

class TListForm : public TFormatDlgForm {
public:
    // list: a list (copied), nullptr or MixedListValue().
    TListForm(TComponent* AOwner, const TAutoList* list, int32_t level, const TListDialogContext& context);
    ~TListForm() override;

    // The three working lists (bulleted, numbered, outline).
    TAutoList* Work[3] = {};
    // The kind shown: 0..2, or -1 no list, -2 mixed.
    int Current = -1;
    int CurrentLevel = 0;
    TListLevel BulletTemplates[ListLevelCount];
    TListLevel NumberTemplates[ListLevelCount];
    TAutoList* ChosenStyleList = nullptr;

    TAutoList* CurrentList() const { return Current >= 0 ? Work[Current] : nullptr; }
    // The level record the controls edit (level 0 of a simple list).
    TListLevel* Level();
    int LevelIndex() const { return Current == 2 ? CurrentLevel : 0; }

    // Controls.
    TPageControl* LevelTabs = nullptr;
    TTabSheet* KindSheets[3] = {};
    TPanel* LevelPnl = nullptr;
    TLabel* NoListLbl = nullptr;
    TListBox* LevelLstBx = nullptr;
    TLabel* LevelLbl = nullptr;
    TRadioButton* BulletedRadio = nullptr;
    TRadioButton* NumberedRadio = nullptr;
    TCheckBox* LegalChkBx = nullptr;
    TCheckBox* RestartChkBx = nullptr;
    TLabel* StyleNoteLbl = nullptr;
    TPanel* BulletPnl = nullptr;
    TButton* SymbolBtn = nullptr;
    TButton* PictureBtn = nullptr;
    TButton* PicSizeBtn = nullptr;
    TButton* BulletFontBtn = nullptr;
    TComboBox* BulletFollowCmbBx = nullptr;
    TValEdit* BulletIndentEdt = nullptr;
    TValEdit* BulletTextIndentEdt = nullptr;
    TPaintBox* BulletBox = nullptr;
    TPanel* NumberPnl = nullptr;
    TComboBox* NumStyleCmbBx = nullptr;
    TValEdit* StartAtEdt = nullptr;
    TLevelTextEdit* LevelTextEdt = nullptr;
    TComboBox* InsertLevelCmbBx = nullptr;
    TButton* NumberFontBtn = nullptr;
    TComboBox* NumberFollowCmbBx = nullptr;
    TComboBox* AlignCmbBx = nullptr;
    TLabel* NumberPosLbl = nullptr;
    TValEdit* NumberPosEdt = nullptr;
    TValEdit* NumberTextIndentEdt = nullptr;
    TPaintBox* PreviewBox = nullptr;
    TPanel* LevelBar = nullptr;
    TSpeedButton* AddToGalleryBtn = nullptr;
    TPageControl* GalleryTabs = nullptr;
    TTabSheet* GallerySheet = nullptr;
    TTabSheet* StyleSheet = nullptr;
    TListGalleryBox* GalleryBox = nullptr;
    std::vector<std::pair<int32_t, TSpeedButton*>> GalleryButtons;
    TComboBox* ApplyToCmbBx = nullptr;

    // The number styles of the style list's items.
    static const int32_t ItemStyles[10];

    void UpdateControls();
    void ControlChange(TObject* sender);
    bool ValidateLevel();
    bool IsCommandEnabled(int32_t id);
    void GalleryCommand(int32_t id);
    void ButtonRowClick(TObject* sender) override;
    // The number a placeholder of level k shows in the preview.
    std::u16string GetPlaceholderText(int level);
    // The number style list chooses a style (the item of its value).
    void ChooseNumberStyle(int32_t style);
    // The "Insert level number" box chooses level k.
    void InsertLevelNumber(int level);
    // The level text editor changed.
    void LevelTextChanged();
    // The level type of an outline level.
    void SetLevelType(bool bulleted);
    // The gallery entries shown: nullptr for the "no list" entry.
    std::vector<TAutoList*> GalleryItems;
    bool StyleTabActive() const;
    void SelectGalleryItem(int index);
    int GalleryItemIndex() const;
    // A gallery item's list as drawn.
    const TAutoList* GalleryItemList(int index) const;
    void RefreshGallery();
    // The result: the list to return (taken out of the working lists).
    TAutoList* TakeResult();
    int ApplyToIndex() const;
    void SetCurrentFromList(const TAutoList* list);
    void StyleListNames(TGenerateListPreviewOptions& options) const;

    // Draws the main preview, the bullet box or gallery item i (-1, -2, i).
    void DrawBoxPreview(int item, HDC dc, const RECT& rect, TListPreviewMetrics* metrics);
    // A framed box on parent that draws item as DrawBoxPreview does.
    TPaintBox* NewPreviewBox(TWinControl* parent, int item, TListPreviewMetrics* metrics);
    // The last drawing of each box, for the full preview.
    TListPreviewMetrics PreviewMetrics, BulletMetrics;
    std::vector<TListPreviewMetrics> GalleryMetrics;

    TListDialogContext Context;
    // Set by the gallery commands that cannot be undone by Cancel.
    bool GalleryChanged = false;

private:
    TSpeedButton* NewToolButton(TWinControl* parent, int32_t command, const char16_t* caption,
                                const std::u16string& hint);
    void BuildControls();
    void PlaceLevelPanel();
    void FillTemplates(const TAutoList* outline);
    void SetIndentEdit(TValEdit* edit, int32_t twips);
    void MarkGalleryChanged();
    void UpdateOkButton();
    void AddToGallery(const TAutoList& list);
    void RegisterFullPreviews();
};

// The dialog on a list (nullptr, MixedListValue() or a list it copies);
// true on OK with list set to the result (a new list the caller owns, the
// chosen style-controlled list, or nullptr for "no list") and the level;
// applyTo gets the "Apply changes to" choice (0 the selection, 1 the whole
// list) when asked for.
bool ShowListFormatDialog(TAutoList*& list, int32_t& level, const TListDialogContext& context, int* applyTo);

// The distinct lists of the other styles of a style list.
std::vector<TAutoList*> StyleListCandidates(const TStyleList& styles, int styleIndex);
