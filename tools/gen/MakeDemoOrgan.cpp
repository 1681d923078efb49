// pelmora_make_demo FOLDER: writes the bundled demo organ (Demo.disp and its
// samples) into FOLDER, creating it when needed.
#include "DemoOrgan.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FOLDER\nWrites the demo organ (%s and its samples) into FOLDER.\n",
                     argc > 0 ? argv[0] : "pelmora_make_demo", testdata::DemoDispName);
        return 2;
    }
    const testdata::DemoOrganResult result = testdata::WriteDemoOrgan(argv[1]);
    if (!result.ok) {
        std::fprintf(stderr, "pelmora_make_demo: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("Wrote %s with %d samples (%.1f MB)\n", result.dispPath.c_str(), result.sampleFiles,
                static_cast<double>(result.bytes) / (1024.0 * 1024.0));
    return 0;
}
