// Entry point of the pelmora program. The application shell is not built yet:
// for now the program says who it is and which organ it would open.
#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    // Section and key names fold through towupper, which needs the locale of the
    // environment to upper-case letters beyond ASCII.
    std::setlocale(LC_CTYPE, "");
    std::printf("Pelmora %s - virtual pipe organ\n", PELMORA_VERSION);
    if (argc > 1)
        std::printf("Organ: %s\n", argv[1]);
    std::printf("The console and the sound engine are not built yet; see README.md.\n");
    return 0;
}
