/*
 * Holds the one installed editor function; while none is set, EditControlShortcut returns false.
 */
#include "model/ShortcutEditor.h"

namespace {

ShortcutEditor editor_ = nullptr;

} // namespace

bool EditControlShortcut(wxWindow* parent, const wxString& label, int& code)
{
    return editor_ != nullptr && editor_(parent, label, code);
}

void SetShortcutEditor(ShortcutEditor editor)
{
    editor_ = editor;
}
