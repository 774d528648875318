#include "formats/native/NativeFormats.h"

#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "formats/native/PostLoad.h"
#include "formats/native/RTFLexer.h"
#include "formats/native/RTFReader.h"
#include "foundation/Program.h"

void StartNativeFormats()
{
    BuildRtfKeywordIndex();
    InstallSectionServices();
    InstallStyleServices();
    InstallFieldServices();
    CreateStyleManager();
    RegisterRtfReader();
    InstallPostLoadFixUps();
}

void FreeRtfFontManager();

void StopNativeFormats()
{
    FreeRtfFontManager();
    FreeStyleManager();
}

void RegisterNativeFormatRoutines()
{
    constexpr int RtfKeywordPlace = 23;
    RegisterStartupRoutine(RtfKeywordPlace, "native formats", [] { StartNativeFormats(); });
    // The document module frees the style manager in its own done routine.
    RegisterDoneRoutine(0, "native formats", [] { FreeRtfFontManager(); });
}
