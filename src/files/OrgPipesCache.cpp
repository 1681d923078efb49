// The `.pipes` cache of a loaded organ: reading it back and writing it.
#include "files/OrgFile.h"

// Until the cache exists every load comes from the WAV files.
bool OrgFile::LoadPipesFile(OrgProgressDlg*)
{
    CacheStatus = 2;
    LoadError.clear();
    return false;
}

void OrgFile::WritePipesFile() {}
