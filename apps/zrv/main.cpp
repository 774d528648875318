#include "document/DocModule.h"
#include "editing/RtfViewHooks.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Program.h"

int main(int argc, char** argv)
{
    RegisterDocumentRoutines();
    RegisterNativeFormatRoutines();
    // Saved RTF carries the zoom of the document's view.
    InstallRtfWriterViewHooks();
    return RunProgram(argc, argv);
}
