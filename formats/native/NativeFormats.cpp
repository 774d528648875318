#include "formats/native/NativeFormats.h"

#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/Fields.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"
#include "formats/markup/DOCX.h"
#include "formats/markup/HTML.h"
#include "formats/markup/ODT.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "formats/native/Encrypt.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "formats/native/PostLoad.h"
#include "formats/native/RTFLexer.h"
#include "formats/native/RTFReader.h"
#include "formats/native/RTFWriter.h"
#include "formats/native/WinWordReader.h"
#include "formats/native/WinWordWriter.h"
#include "formats/native/WinWrite.h"
#include "foundation/Program.h"

namespace {

// The property list of the first picture of an RTF text, read as a hidden document.
bool PropsFromRtf(std::string_view rtf, TShapeProps& out)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    InitOpeningOptions(options, rtf.data(), int32_t(rtf.size()));
    bool found = false;
    if (doc->Open(options) && doc->Shapes->Count() > 0) {
        out.Assign(*doc->Shapes.At(0)->Props);
        found = true;
    }
    delete doc;
    return found;
}

// The table template read as a windowless document; nullptr when it does not open.
TDoc* OpenTemplateDocument(const std::u16string& fileName)
{
    TDoc* doc = NewDocWithoutForm();
    doc->SetFlag(dfTableTemplate, true);
    TDocOpeningOptions options;
    options.FileName = fileName;
    options.Format = dfmtDetect;
    DocFileState(doc).FailOnWrongFormat = true;
    const bool opened = OpenDocCatching(*doc, options);
    if (!opened) {
        delete doc;
        return nullptr;
    }
    return doc;
}

}

void SetShapePropsFromRtfText(TShapeProps& props, std::string_view text)
{
    std::string rtf = "{\\rtf1\\ansi{\\pict{\\*\\picprop";
    rtf.append(text);
    rtf += "}}}";
    TShapeProps found;
    if (PropsFromRtf(rtf, found))
        props.Assign(found);
}

void InstallNativeFormatHooks()
{
    TableTemplateServices.OpenTemplateDocument = OpenTemplateDocument;
    RegisterRtfReader();
    RegisterRtfWriter();
    RegisterWriReader();
    RegisterHtmlReader();
    RegisterHtmlWriter();
    RegisterDocReader();
    RegisterDocWriter();
    RegisterOdtReader();
    RegisterDocxReader();
    RegisterDocxWriter();
    RegisterEncryption();
    InstallPostLoadFixUps();
    InstallFontEntropy();
}

void StartNativeFormats()
{
    InstallNativeFormatHooks();
    BuildRtfKeywordIndex();
    CreateStyleManager();
}

void StopNativeFormats()
{
    RemoveFontEntropy();
    FreeRtfFontManager();
    FreeStyleManager();
}

void RegisterNativeFormatRoutines()
{
    constexpr int RtfKeywordPlace = 23;
    RegisterStartupRoutine(RtfKeywordPlace, "native formats", [] {
        StartNativeFormats();
        DocIOOptions.FollowSettings = true;
    });
    // The document module frees the style manager in its own done routine.
    RegisterDoneRoutine(0, "native formats", [] {
        RemoveFontEntropy();
        FreeRtfFontManager();
    });
}
