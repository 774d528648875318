#include <vector>

#include "document/Doc.h"
#include "document/DocModule.h"
#include "editing/RtfViewHooks.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CommandLine.h"
#include "foundation/ColorModes.h"
#include "foundation/Instance.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/LayoutOptions.h"

namespace {

// Until the document windows exist, the documents named on the command
// line or handed over by a later start are read without a window, so that
// a file the readers refuse is reported; they are freed with the other
// managers.
std::vector<TDoc*> g_commandLineDocs;

void FreeCommandLineDoc(TDoc* doc)
{
    doc->CloseFileHandle();
    ForgetDocFileState(doc);
    delete doc;
}

void OpenCommandLineDoc(const std::u16string& file)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    options.FileName = file;
    options.Format = dfmtDetect;
    DocFileState(doc).SuppressOpenError = false;
    if (doc->Open(options))
        g_commandLineDocs.push_back(doc);
    else
        FreeCommandLineDoc(doc);
}

void OpenCommandLineDocs()
{
    const TCommandLineParse& cl = CommandLineParse();
    if (cl.PrintMode != 1)
        return;
    for (const std::u16string& file : cl.FileList)
        OpenCommandLineDoc(file);
}

void FreeCommandLineDocs()
{
    for (TDoc* doc : g_commandLineDocs)
        FreeCommandLineDoc(doc);
    g_commandLineDocs.clear();
}

}

int main(int argc, char** argv)
{
    RegisterDocumentRoutines();
    RegisterNativeFormatRoutines();
    // Saved RTF carries the zoom of the document's view.
    InstallRtfWriterViewHooks();
    ProgramHooks().DispatcherStart = OpenCommandLineDocs;
    ProgramHooks().FreeManagers = FreeCommandLineDocs;
    // Layout and painting follow the stored options, and the options dialog's changes.
    ProgramHooks().OptionsLoaded = ApplyLayoutOptions;
    OptionsHooks().ApplyToLayout = ApplyLayoutOptions;
    ColorModeHooks().SchemeChanged = ApplyLayoutColors;
    // Printing waits for the print unit.
    InstanceReceiverHooks().OpenDocument = [](const THandedOverDocument& d) {
        if (d.Code == icOpen)
            OpenCommandLineDoc(d.Path);
    };
    return RunProgram(argc, argv);
}
