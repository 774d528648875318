#include "document/HyperlinkFormat.h"

#include "foundation/Options.h"

TCharFormat HyperlinkCharFormat()
{
    TCharFormat f;
    SetCharFormatUndefined(f);
    const TEditOptions* edit = LiveOptions().Edit;
    f[cpUnderline] = edit ? edit->HLinkULine : 0;
    f[cpColor] = int32_t(edit ? edit->HLinkColor : 0xFF0000);
    return f;
}
