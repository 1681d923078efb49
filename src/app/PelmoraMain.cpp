// Entry point of the pelmora program: the framework creates the one OrgApp and
// runs it.
#include "app/OrgApp.h"

wxIMPLEMENT_APP(OrgApp);
