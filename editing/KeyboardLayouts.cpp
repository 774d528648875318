#include "editing/KeyboardLayouts.h"

#include "document/Doc.h"
#include "editing/Editing.h"
#include "foundation/Layouts.h"
#include "foundation/MsgIntf.h"


bool ChooseConversionLayouts(TDoc& doc, int32_t choice, int32_t sourceIndex, int32_t destIndex, HKL& from, HKL& to)
{
    TLayoutManager& m = GetLayoutManager();
    const int32_t current = m.Refresh();
    const int32_t n = int32_t(m.Layouts.size());
    if (n < 2) {
        ShowInformation("The \"convert between keyboard layouts\" operation requires at least two keyboard layouts "
                        "to be installed.");
        return false;
    }
    int32_t source, dest;
    if (choice == lcExplicit) {
        if (sourceIndex < 0 || sourceIndex >= n || destIndex < 0 || destIndex >= n)
            return false;
        source = sourceIndex;
        dest = destIndex;
    } else {
        source = current >= 0 ? current : 0;
        if (choice == lcFromTypingLanguage) {
            const int32_t language = GetTypingLanguage(doc);
            if (language != PropUndefined && language > 0) {
                const int32_t found = m.IndexOfLanguage(uint16_t(language));
                if (found >= 0 && found < n)
                    source = found;
            }
        }
        dest = source > 0 ? source - 1 : n - 1;
        if (choice == lcFromTypingLanguage && !EditingServices.ChooseLayouts(m.Layouts, source, dest))
            return false;
        if (source < 0 || source >= n || dest < 0 || dest >= n || source == dest)
            return false;
    }
    from = m.Layouts[size_t(source)];
    to = m.Layouts[size_t(dest)];
    return true;
}
