// The font manager's header stands apart from the document model's names.
#include "foundation/Fonts.h"
#include "shell/Main.h"

void TrimSharedFontCache()
{
    if (FontManager)
        FontManager->TrimSharedFonts();
}
