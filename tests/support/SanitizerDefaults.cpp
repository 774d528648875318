// Defaults the sanitizer runtimes ask for at start-up; they apply however a test program is run.
extern "C" {

const char* __lsan_default_suppressions()
{
    return
#include "tests/LsanSuppressions.inc"
        ;
}

// Up to GCC 13 the runtime's __tls_get_addr interceptor can take a dynamic
// TLS block for one with an old glibc header and read a bogus range from
// before it; the leak check's tracer then crashes at exit, now and then.
const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

}
