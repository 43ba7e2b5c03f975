// Leaks inside system libraries that the canvas and window tests load:
// fontconfig keeps parts of its parsed configuration unreachable, and SDL's
// X11 video layer keeps a few allocations for the life of the process. They
// are not ours and do not grow; everything else is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libX11.so\n"
           "leak:libdbus-1.so\n";
}
