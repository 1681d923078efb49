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

// The key shift the loader gives a bass coupler that the definition does not
// describe: without a pedal (the first manual is 1) the lowest manual key
// sounds an octave down, with a pedal it sounds as played.
int BassCouplerKeyShift(const OrgFile& organ);

// Applies the stored bass and discant coupler settings to the couplers of the
// loaded `organ` that the program made itself (those a definition describes
// keep their shift and destination; the bass coupler's source follows the
// setting in either case): the bass coupler takes `bassSource` and the
// loader's shift, the discant coupler `discantSource`, `discantDest` and
// `discantShift`. Under the MIDI lock, a coupler that sounds first lets go of
// the keys it passed and then passes them again with its new fields, so no
// key stays pressed where the old fields sent it. An absent coupler is left
// alone.
void ApplySpecialCouplers(OrgFile& organ, int bassSource, int discantSource, int discantDest,
                          int discantShift);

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
