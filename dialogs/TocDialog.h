#pragma once
// "Table Of Contents": the options of a table of contents with a preview
// built from sample headings, and "Entries Of Table Of Contents": outline
// styles up to a level, or custom styles each mapped to a level, and the
// bookmark of the part the entries come from. The options travel as the
// contents request of operation 37 and are kept as a TOC instruction.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "editing/Toc.h"

class TDoc;
class TStyleList;

constexpr const char16_t* DefaultTocTitle = u"Table Of Contents";
// The leader when the template's TOC styles disagree: no item of the list.
constexpr uint8_t MixedTocLeader = 255;

// The options an instruction gives; outline levels count only with \u.
TTOC_Options TocOptionsFromInstruction(std::u16string_view instruction);
// The program-wide options (the "TOC" and "TocTempl" settings) and their store.
TTocRequest ProgramTocOptions();
void StoreProgramTocOptions(const TTocRequest& request);

// The examination of a format template's "TOC 1" to "TOC 9" styles: a style
// without tab stops switches right alignment off; the leaders of the last
// stops of the others give the leader (MixedTocLeader when they differ).
void ApplyTemplateTocLayout(const TStyleList& styles, TTOC_Options& options);

// The format templates that have the built-in style "TOC 1", by their path
// relative to the templates folder; each file is examined once per
// modification time.
std::vector<std::u16string> TocFormatTemplates();
void ForgetTocTemplateCache();

class TTOCForm : public TFormatDlgForm {
public:
    TTOCForm(TComponent* AOwner, TDoc& doc, const TTocRequest& options);
    ~TTOCForm() override;

    TPanel* PreviewBox = nullptr;
    TPaintBox* PreviewImg = nullptr;
    TScrollBar* PreviewBar = nullptr;
    TCheckBox* ShowTitleChkBx = nullptr;
    TEdit* TitleEdt = nullptr;
    TButton* EntrBtn = nullptr;
    TCheckBox* PageNumChkBx = nullptr;
    TCheckBox* RightAlignChkBx = nullptr;
    TComboBox* LeaderCmbBx = nullptr;
    TComboBox* FormatCmbBx = nullptr;

    TTocRequest Work;
    const std::vector<std::u16string>& Templates() const { return FTemplates; }

    void ControlChange(TObject* sender);
    void UpdateControls();
    void UpdatePreview();

private:
    void PaintPreview();
    TDoc& FDoc;
    std::vector<std::u16string> FTemplates;
    TDoc* FTemplateDoc = nullptr;
    std::u16string FTemplateName;
    HBITMAP FPreview = nullptr;
};

// True on OK with the options changed.
bool ShowTocDialog(TDoc& doc, TTocRequest& options);

class TTOCEntryForm : public TFormatDlgForm {
public:
    TTOCEntryForm(TComponent* AOwner, TDoc& doc, const TTOC_Options& options, const TStyleList& styles);

    TRadioButton* OutlStyleRadBtn = nullptr;
    TComboBox* CollectLevCmbBx = nullptr;
    TCheckBox* DirChkBx = nullptr;
    TRadioButton* CustomRadBtn = nullptr;
    TListBox* StyleLstBx = nullptr;
    std::vector<TComboBox*> LevelBoxes;
    TComboBox* BookmarkCmbBx = nullptr;

    // The styles as listed (outline styles first) and their levels (0 none).
    std::vector<std::u16string> StyleNames;
    std::vector<bool> OutlineStyle;
    std::vector<int> Levels;
    TTOC_Options Result;

    // The row shown first, and the level boxes following it.
    int TopRow() const;
    void ControlChange(TObject* sender);
    void ButtonRowClick(TObject* sender) override;

private:
    void DrawRow(int index, HDC dc, const RECT& r, UINT state);
    TDoc& FDoc;
    int FLaidOutTop = -1;
};

// The entries dialog on the options (changed in place on OK).
bool ShowTocEntriesDialog(TDoc& doc, TTOC_Options& options, const TStyleList& styles);
