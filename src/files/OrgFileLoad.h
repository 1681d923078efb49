#pragma once
// What a load says of an organ file that it cannot read, in the words of its
// "Load error!" box. The frame asks before it closes the organ being played,
// and the load asks again of the file it reads.
#include "platform/RegularFile.h"

#include <wx/string.h>

// Whether the organ file at `path` can be read by a load, found out without
// reading it and without waiting on a FIFO: a definition (.disp, .organ) is
// refused when it is larger than a definition is read, a cache (.pipes) is
// taken at any size.
regular_file::Problem OrganFileProblem(const wxString& path);

// The load's text for the file at `path` that it cannot read: "File not
// found: " and the name for a missing one, else "Error reading file: ", the
// name and why ("it is a FIFO", "it is larger than 64 MiB"...). A missing
// file that is a link to nothing says where the link leads.
wxString OrganFileProblemText(const wxString& path, regular_file::Problem problem);

// The load's text for the cache at `cachePath` whose definition `definition`
// (the name the cache is read with) it cannot read: a cache without any
// definition beside it names itself and the definition it wants.
wxString CacheDefinitionProblemText(const wxString& cachePath, const wxString& definition,
                                    regular_file::Problem problem);
