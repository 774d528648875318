#include "commands/ProofingTools.h"

#include "commands/Command.h"
#include "resources/CommandIds.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/UndoRecords.h"
#include "editing/Hyphenate.h"
#include "editing/InsertOps.h"
#include "proofing/Hyphenation.h"

int32_t SelectionLanguage(TDoc& doc)
{
    const int32_t language = doc.CurCharFormat[cpLanguage];
    if (language != PropUndefined)
        return language;
    const TDocPos start = GetSelStartOrCaret(doc);
    return GetLanguageAt(doc, start.Par, start.Offset);
}

void HyphenationCommand(TDoc& doc)
{
    THyphenationOptions options;
    GetHyphenationOptions(doc, options);
    switch (ShowHyphenationOptions(options, SelectionLanguage(doc))) {
    case 0: SetHyphenationOptions(doc, options); break;
    case 2: HyphenateManually(doc, options); break;
    default: break;
    }
}

void InstallProofingTools()
{
    RegisterCommandRoutine(cmHyphenation, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            HyphenationCommand(*doc);
    });
}
