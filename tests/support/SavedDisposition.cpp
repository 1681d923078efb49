/*
 * Loads the file as ini values, parses them into a new OrgFile whose DispositionPath is the file's
 * path, and returns either that organ or the load's or parser's message.
 */
#include "support/SavedDisposition.h"

#include "files/OrgDefinitionParser.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"

SavedDisposition ReadSavedDisposition(const wxString& path)
{
    SavedDisposition saved;
    OrgIniFile file;
    if (!file.Load(path)) {
        saved.error = "cannot load " + path;
        return saved;
    }
    OrgIniValues values;
    values.file = &file;
    auto parsed = std::make_unique<OrgFile>();
    parsed->DispositionPath = path;
    OrgFile* const inForce = theOrgan;
    saved.error = ParseDefinition(*parsed, values, nullptr);
    theOrgan = inForce;
    // An empty message is the only sign of success; on failure the half-filled organ is dropped
    // here.
    if (saved.error.empty())
        saved.organ = std::move(parsed);
    return saved;
}
