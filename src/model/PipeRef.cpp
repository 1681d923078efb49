/*
 * Formats and parses pipe reference text; parsing can also check the numbers against the loaded
 * organ's manuals and stops.
 */
#include "model/PipeRef.h"

#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"

#include <cstdio>
#include <string>

wxString FormatPipeRef(int manual, int stop, int pipe)
{
    return wxString::Format("REF:%03d:%03d:%03d", manual, stop, pipe);
}

bool ParsePipeRef(const wxString& text, int& manual, int& stop, int& pipe, bool check)
{
    if (!text.StartsWith("REF:"))
        return false;
    manual = stop = pipe = -1;
    const std::string rest = text.Mid(4).ToStdString();
    // Fields that sscanf cannot read keep -1, so they fail the checks below.
    std::sscanf(rest.c_str(), "%d:%d:%d", &manual, &stop, &pipe);
    if (!check)
        return true;
    const OrgModel* organ = theOrganModel;
    if (!organ || manual < organ->FirstManual || manual > organ->LastManual || manual < 0 ||
        manual > 6)
        return false;
    const OrgManual& m = organ->Manuals[manual];
    if (stop < 1 || stop > static_cast<int>(m.stops.size()))
        return false;
    // Stop numbers count from 1, so stop 1 is stops[0].
    const OrgStop* s = m.stops[static_cast<size_t>(stop - 1)].get();
    return s && pipe >= 1 && pipe <= s->NumberOfLogicalPipes;
}
