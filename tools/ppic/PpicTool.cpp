// pelmora_ppic: writes a panel picture in the scrambled ".PPIC" form that the
// bitmap panels load, or turns such a file back into its PNG.
//
//   pelmora_ppic picture.png picture.ppic
//   pelmora_ppic -d picture.ppic picture.png
#include "files/PpicCipher.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const bool descramble = argc == 4 && std::string(argv[1]) == "-d";
    if (argc != 3 && !descramble) {
        std::fprintf(stderr, "usage: %s [-d] FROM TO\n"
                             "  scrambles the PNG file FROM into the .PPIC file TO;\n"
                             "  with -d turns the .PPIC file FROM back into PNG\n",
                     argv[0]);
        return 2;
    }
    const int first = descramble ? 2 : 1;
    const std::string error = ConvertPpicFile(argv[first], argv[first + 1], descramble);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
