#pragma once
// "Footnote & Endnote": inserting a note and the note settings of sections
// (location, number format, start, restart rule, custom mark, reference
// font) in its insert, options and section modes; and "Convert Notes".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "document/Sections.h"
#include "editing/Notes.h"

class TDoc;

class TFootnoteForm : public TFormatDlgForm {
public:
    // doc (may be null) offers the apply-to choices, the story of the
    // selection and whether notes exist.
    TFootnoteForm(TComponent* AOwner, TDoc* doc, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                  bool optionsMode, bool sectionMode, const TInsertNote_Options& options);

    TDoc* Doc = nullptr;
    TNoteSettings Notes[2]{};  // footnotes, endnotes
    TInsertNote_Options Options;
    int32_t Kind = 1;          // 1 footnote, 2 endnote
    bool OptionsMode = false;
    bool SectionMode = false;
    // nrInsert, nrApply or nrCancel.
    int Result = nrCancel;
    std::vector<int> ApplyToCodes;
    // The custom mark came from "&Symbol..." (else it was typed).
    bool MarkIsSymbol = false;
    std::u16string MarkFont;

    TRadioButton* FootRBtn = nullptr;
    TRadioButton* EndRBtn = nullptr;
    TComboBox* FootLocCmbBx = nullptr;
    TComboBox* EndLocCmbBx = nullptr;
    TComboBox* FormatCmbBx = nullptr;
    TValEdit* StartEdt = nullptr;
    TComboBox* NumberingCmbBx = nullptr;
    TLabel* MarkLbl = nullptr;
    TEdit* MarkEdt = nullptr;
    TButton* SymbolBtn = nullptr;
    TButton* FontBtn = nullptr;
    TButton* ConvertBtn = nullptr;
    TLabel* ApplyToLbl = nullptr;
    TComboBox* ApplyToCmbBx = nullptr;
    TButton* InsertBtn = nullptr;  // the row's first button
    TButton* ApplyBtn = nullptr;   // the row's second, "OK" in section mode

    TNoteSettings& Current() { return Notes[Kind == 2 ? 1 : 0]; }
    void ControlChange(TObject* sender);
    void RefreshControls(TObject* except = nullptr);
    void SymbolClick();
    void FontClick();
    void ConvertClick();
    // Closes with nrInsert or nrApply when the start number is valid.
    void Finish(int result);
    void ButtonRowClick(TObject* sender) override;
    int ApplyTo() const;
    // The custom mark as the dialog leaves it in Options.
    void WriteMark();
};

// Runs the dialog; returns nrInsert, nrApply or nrCancel. On nrInsert and
// nrApply the settings and the options (with the kind) are written back and,
// outside section mode, the apply-to code and the custom mark.
int ShowNoteOptionsDialog(TDoc* doc, TNoteSettings& footnotes, TNoteSettings& endnotes, int& applyTo,
                          bool optionsMode, bool sectionMode, TInsertNote_Options& options);

class TConvertNotesForm : public TFormatDlgForm {
public:
    TConvertNotesForm(TComponent* AOwner, TDoc& doc);
    TDoc& Doc;
    TRadioButton* ToEndRBtn = nullptr;
    TRadioButton* ToFootRBtn = nullptr;
    TRadioButton* SwapRBtn = nullptr;
    // The notes the chosen conversion takes, in story order.
    std::vector<TField*> NotesToConvert() const;
};

// The note bodies of a story (stFootnotes or stEndnotes).
std::vector<TField*> NoteBodiesOfStory(TDoc& doc, int story);
// "Convert Notes" on the document; true when it converted (one step).
bool ShowConvertNotesDialog(TDoc& doc);
