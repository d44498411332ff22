// Linked into the test programs and the test host only in address-sanitizer builds: no
// shared library is ever unloaded, so the leak check at exit still knows the library
// each block came from (the GL driver is loaded and dropped again by the system's GL
// library, and a block it leaves behind would otherwise show as an unknown module that
// no suppression can name). The executables export this definition, so it stands in
// for the system's in every library the process loads.
#if defined(__linux__)
extern "C" int dlclose (void*)
{
    return 0;
}
#endif
