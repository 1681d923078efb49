#pragma once
// Yes/no questions whose answer the user can make permanent with a "Do not ask
// again" box; the permanence lives in the caller's setting ("PipesFileNotExist",
// "PipesFileBad", "PipesFileOld", "PipesFileDelete", "UserFileDelete").
#include <wx/string.h>

class wxWindow;

// Values of an answer setting.
enum DoNotAskAgainAnswer {
    AnswerNo = 0, // stored after a ticked Cancel; any value but 1 and 2 means no
    AnswerAsk = 1,
    AnswerYes = 2,
};

// With `*answer` not 1, answers at once: true for 2, false otherwise. With 1,
// asks `question` (already translated) in a dialog with OK and Cancel owned by
// `parent`; a ticked box makes `*answer` 2 after OK and 0 after Cancel or the
// close box. True for OK. A null `answer` always asks and keeps nothing.
bool AskWithDoNotAskAgain(wxWindow* parent, const wxString& question, int* answer);
