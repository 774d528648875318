#include "apps/zrv/Startup.h"
#include "foundation/Program.h"

int main(int argc, char** argv)
{
    InstallProgram();
    return RunProgram(argc, argv);
}
