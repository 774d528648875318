#include "document/Hooks.h"

#include "document/DocModule.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/Fields.h"
#include "document/Navigation.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/UndoRecords.h"
#include "document/UndoStyleRecords.h"
#include "document/WordFrequencies.h"

void InstallDocument()
{
    InstallPresetFontHook();
    InstallStyleServices();
    InstallFieldServices();
    InstallSectionServices();
    InstallShapeServices();
    InstallUndoRecordServices();
    InstallStyleRecordHooks();
    // Proposed file names take the first sentence of the text.
    DocServices.SentenceRange = [](TDoc* doc, int32_t par, int32_t& start, int32_t& end) {
        TDocRange sentence;
        GetSentenceRange(*doc, TDocPos{par, 0}, sentence);
        start = sentence.Start.Offset;
        end = sentence.End.Offset;
        return true;
    };
    DocEvents.Closing.Subscribe([](TDoc& doc) { ForgetWordFrequencies(doc); });
}
