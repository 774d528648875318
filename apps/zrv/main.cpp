#include "document/DocModule.h"
#include "foundation/Program.h"

int main(int argc, char** argv)
{
    RegisterDocumentRoutines();
    return RunProgram(argc, argv);
}
