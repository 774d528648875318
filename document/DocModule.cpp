#include "document/DocModule.h"

#include "document/Doc.h"
#include "document/Styles.h"
#include "foundation/FontHooks.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "platform/LocaleInfo.h"

TServiceBitmap* TypingAnimationBitmap = nullptr;

namespace {
constexpr int DocumentStartupPlace = 17;
constexpr int DocumentDonePlace = 9;
}

void InstallPresetFontHook()
{
    FontHooks.ManagerStarted = [](int32_t timesNewRoman, int32_t arial) {
        const int32_t before = DefaultCharFormat[cpFont];
        SetPresetFonts(timesNewRoman, arial);
        // The default styles are made before any font is known; their Normal names
        // the default font, or text set in it would show in one face and save in another.
        if (StyleManager && StyleManager->DefaultStyles->Count() > 0) {
            int32_t& font = StyleManager->DefaultStyles->Style(0)->CharFormat[cpFont];
            if (font == before)
                font = DefaultCharFormat[cpFont];
        }
    };
}

void RegisterDocumentRoutines()
{
    RegisterStartupRoutine(DocumentStartupPlace, "document module", [] {
        DocumentModuleStart(GetUserDefaultLangID());
        InstallPresetFontHook();
        CreateStyleManager();
        // Pixels come with the first animation.
        if (!TypingAnimationBitmap)
            TypingAnimationBitmap = new TServiceBitmap;
    });
    RegisterDoneRoutine(DocumentDonePlace, "document module", [] {
        FontHooks.ManagerStarted = TFontHooks{}.ManagerStarted;
        FreeStyleManager();
        DocumentModuleEnd();
    });
}
