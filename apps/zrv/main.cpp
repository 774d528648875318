#include "document/DocModule.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Program.h"

int main(int argc, char** argv)
{
    RegisterDocumentRoutines();
    RegisterNativeFormatRoutines();
    return RunProgram(argc, argv);
}
