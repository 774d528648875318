#pragma once
// The language chooser: the recently used languages first, under a line,
// then every language.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgBase.h"
#include "foundation/Languages.h"

// Flags of ChooseLanguageDialog.
enum : uint32_t { lcWithNone = 1, lcOkEvenUnchanged = 2 };

class TChooseLangForm : public TFormatDlgForm {
public:
    TChooseLangForm(TComponent* AOwner, int32_t langId, uint32_t flags, const std::u16string& caption, int helpTopic);
    int32_t LangId;
    uint32_t Flags;
    std::vector<TLanguageItem> Items;
    size_t HistoryLength = 0;
    TListBox* LangLstBx = nullptr;
    // The selected item's id, 0x80000000 when none.
    int32_t ChosenId() const;
    void DrawItem(int index, HDC dc, const RECT& rect, UINT state);
};

// One entry of a language box: the spell-check glyph before the name when
// the language can be checked, and a line under the last history entry
// (separator).
void DrawLanguageItem(int32_t language, HDC dc, const RECT& rect, bool selected, bool separator);

// True after OK when the id changed or lcOkEvenUnchanged is given; the
// chosen language then goes first in the history.
bool ChooseLanguageDialog(int32_t& langId, uint32_t flags, const std::u16string& caption, int helpTopic);
