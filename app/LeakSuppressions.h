#pragma once

// The leak checker's suppressions of a program that opens a window:
// allocations that the system's window and graphics libraries keep until the
// process ends are not leaks of ours (SDL keeps a 104-byte block of its video
// set-up; the software GL driver and its compiler keep their caches; in an
// X11 window SDL's D-Bus connection keeps a message buffer).
// Defines the program's hooks, so exactly one source file of a program
// includes this: the game's main() and the test programs' main() share it,
// so the sanitizer build of the game is checked exactly like its tests.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL2\n"
           "leak:swrast_dri\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libEGL\n"
           "leak:libGLX\n"
           "leak:libglapi\n"
           "leak:libdbus-1\n";
}

// The leak checker walks the dynamic TLS blocks that an interceptor of
// __tls_get_addr records; for the system's GL driver modules that record can
// hold garbage, which crashes the checker at exit ("Tracer caught signal
// 11", depending on the layout of the program and of its data). Our own
// thread-local data is in the program's static TLS.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
