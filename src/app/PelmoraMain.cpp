// Entry point of the pelmora program: the framework creates the one OrgApp,
// and RunPelmora runs it.
#include "app/OrgApp.h"

wxIMPLEMENT_APP_NO_MAIN(OrgApp);

int main(int argc, char** argv)
{
    return RunPelmora(argc, argv);
}
