#pragma once
// Builds the organ model from a disposition definition: detects the vocabulary
// (short form with a "Main" section, else the long form of .organ files),
// reads the main section and the console layouts, creates every console object
// of the organ and hands each its section, then the skin panels and the
// console picture.
#include <wx/string.h>

class OrgFile;
class OrgLoadProgress;
struct OrgIniValues;

// Reads the definition behind `values` into `organ`, a model fresh from its
// constructor; `organ` becomes theOrgan, since the section readers consult the
// loaded organ's counts. `progress` goes to the panel list only. Answers an
// empty text, or the error text the user stopped the load with; the objects
// made until then stay in the model, which releases them. DispKeyMode is left
// at the definition's vocabulary.
wxString ParseDefinition(OrgFile& organ, OrgIniValues& values, OrgLoadProgress* progress);

// The number of Setzer combinations the SetzerType setting gives: 1 gives 65,
// 2 gives 500, anything else 512.
int SetzerCountForType(int setzerType);

// Layout value `index` (OrgFile::LayoutValue order) of layout `layout`: the
// key row, the bounds for layout 0, and whether layout 0 must have it. Later
// layouts accept one below the lower bound, which (like a missing key) stands
// for layout 0's value.
struct OrgLayoutValueKey {
    int row;
    int minimum;
    int maximum;
    bool required;
};
extern const OrgLayoutValueKey LayoutValueKeys[];
// The key rows of the layout flags, in OrgFile::LayoutFlag order.
extern const int LayoutFlagRows[];
// The key of a layout value or flag for `layout`: the plain key for layout 0,
// the key with the layout's number appended for the others.
wxString DefinitionLayoutKey(int row, int layout);
