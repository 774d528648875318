// Defaults the sanitizer runtimes ask for at start-up; they apply however a test program is run.
extern "C" {

const char* __lsan_default_suppressions()
{
    return
#include "tests/LsanSuppressions.inc"
        ;
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

}
