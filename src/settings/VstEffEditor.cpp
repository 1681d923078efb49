#include "settings/VstEffEditor.h"

#include "foundation/OrgPrompt.h"
#include "platform/X11Window.h"
#include "sound/VstHost.h"

#include <wx/intl.h>

#include <algorithm>

wxIMPLEMENT_CLASS(VstEffEditor, wxDialog);

wxBEGIN_EVENT_TABLE(VstEffEditor, wxDialog)
    EVT_KEY_DOWN(VstEffEditor::OnKeyDown)
    EVT_KEY_UP(VstEffEditor::OnKeyUp)
    EVT_TIMER(VstEffEditor::IdleTimerId, VstEffEditor::OnIdleTimer)
wxEND_EVENT_TABLE()

namespace {

struct KeyEntry {
    int code;
    int virtualKey;
};

// In the order of the virtual keys, searched from the start. Page Down is
// listed twice (8, and again as 16 for "next"): the first entry wins.
constexpr KeyEntry KeyTable[] = {
    {WXK_BACK, 1},     {WXK_TAB, 2},       {WXK_CLEAR, 3},      {WXK_RETURN, 4},     {WXK_PAUSE, 5},
    {WXK_ESCAPE, 6},   {WXK_SPACE, 7},     {WXK_PAGEDOWN, 8},   {WXK_END, 9},        {WXK_HOME, 10},
    {WXK_LEFT, 11},    {WXK_UP, 12},       {WXK_RIGHT, 13},     {WXK_DOWN, 14},      {WXK_PAGEUP, 15},
    {WXK_PAGEDOWN, 16}, {WXK_SELECT, 17},  {WXK_PRINT, 18},     {WXK_EXECUTE, 19},   {WXK_SNAPSHOT, 20},
    {WXK_INSERT, 21},  {WXK_DELETE, 22},   {WXK_HELP, 23},      {WXK_NUMPAD0, 24},   {WXK_NUMPAD1, 25},
    {WXK_NUMPAD2, 26}, {WXK_NUMPAD3, 27},  {WXK_NUMPAD4, 28},   {WXK_NUMPAD5, 29},   {WXK_NUMPAD6, 30},
    {WXK_NUMPAD7, 31}, {WXK_NUMPAD8, 32},  {WXK_NUMPAD9, 33},   {WXK_MULTIPLY, 34},  {WXK_ADD, 35},
    {WXK_SEPARATOR, 36}, {WXK_SUBTRACT, 37}, {WXK_DECIMAL, 38}, {WXK_DIVIDE, 39},    {WXK_F1, 40},
    {WXK_F2, 41},      {WXK_F3, 42},       {WXK_F4, 43},        {WXK_F5, 44},        {WXK_F6, 45},
    {WXK_F7, 46},      {WXK_F8, 47},       {WXK_F9, 48},        {WXK_F10, 49},       {WXK_F11, 50},
    {WXK_F12, 51},     {WXK_NUMLOCK, 52},  {WXK_SCROLL, 53},    {WXK_SHIFT, 54},     {WXK_CONTROL, 55},
    {WXK_MENU, 56},
};

// Plug-ins report sizes of their own; a broken one must not ask for a window
// of no size or of a size no display has.
int ClampedEdge(int16_t edge)
{
    return std::clamp<int>(edge, 1, 4096);
}

// A rectangle the editor can be sized by: right and bottom beyond the corner.
bool HasSize(const VstRect* rect)
{
    return rect != nullptr && rect->right > 0 && rect->bottom > 0;
}

} // namespace

int VstVirtualKey(int keyCode)
{
    for (const KeyEntry& entry : KeyTable)
        if (entry.code == keyCode)
            return entry.virtualKey;
    return 0;
}

VstEffEditor::VstEffEditor(wxWindow* parent, VstPlugin* editedPlugin)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("Effect editor"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      plugin(editedPlugin), idleTimer(new wxTimer(this, IdleTimerId))
{
    idleTimer->Start(100);
}

VstEffEditor::~VstEffEditor()
{
    delete idleTimer;
    idleTimer = nullptr;
    if (plugin != nullptr && plugin->editorOpen) {
        plugin->Dispatch(effEditClose, 0, 0, nullptr, 0.0f);
        plugin->editorOpen = false;
    }
}

void VstEffEditor::OnIdleTimer(wxTimerEvent&)
{
    if (plugin != nullptr && plugin->editorOpen && !plugin->inIdle) {
        plugin->inIdle = true;
        plugin->Dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
        plugin->inIdle = false;
    }
}

void VstEffEditor::OnKeyDown(wxKeyEvent& event)
{
    SendKey(event, effEditKeyDown);
}

void VstEffEditor::OnKeyUp(wxKeyEvent& event)
{
    SendKey(event, effEditKeyUp);
}

void VstEffEditor::SendKey(wxKeyEvent& event, int opcode)
{
    const int code = event.GetKeyCode();
    int character = code;
    int virtualKey = VstVirtualKey(code);
    if (code >= 'A' && code <= 'Z') {
        character = code + 32; // the lower-case letter
        virtualKey = 0;
    }
    int modifiers = 0;
    if (event.ShiftDown())
        modifiers |= VstModifierShift;
    if (event.AltDown())
        modifiers |= VstModifierAlternate;
    if (event.ControlDown())
        modifiers |= VstModifierControl;
    const VstIntPtr used =
        plugin != nullptr
            ? plugin->Dispatch(opcode, character, virtualKey, nullptr, static_cast<float>(modifiers))
            : 0;
    // A key the plug-in did not take goes on to the dialog's own handling.
    event.Skip(used != 1);
}

void OpenVstEditor(wxWindow* parent, unsigned slot)
{
    VstPlugin* plugin = g_vstHost != nullptr ? g_vstHost->GetEffect(slot) : nullptr;
    if (plugin == nullptr)
        return;
    VstRect* rect = nullptr;
    plugin->Dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
    // Some plug-ins know their editor's size only once it is open: one that
    // says it has an editor, or answers with a rectangle of no size, is
    // opened first and asked again.
    const AEffect* effect = plugin->effect.load();
    const bool hasEditor = effect != nullptr && (effect->flags & effFlagsHasEditor) != 0;
    if (rect == nullptr && !hasEditor)
        return;
    const bool sizedBeforeOpen = HasSize(rect);
    if (!ToolkitOnX11()) {
        GetPrompt().ShowMessage(
            wxGetTranslation("The effect editor needs an X11 display; start the program with GDK_BACKEND=x11."),
            wxGetTranslation("Effect editor"), wxOK | wxICON_INFORMATION, parent);
        return;
    }
    VstEffEditor editor(parent, plugin);
    // Top and left are taken as 0, as plug-ins draw from the window's corner.
    if (sizedBeforeOpen)
        editor.SetClientSize(ClampedEdge(rect->right), ClampedEdge(rect->bottom));
    // The client area must exist on the X server before the plug-in draws in it.
    editor.Show();
    const unsigned long window = X11WindowId(editor.GTKGetDrawingWindow());
    if (window == 0) {
        editor.Hide();
        return;
    }
    plugin->Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window)), 0.0f);
    plugin->editorOpen = true;
    if (!sizedBeforeOpen) {
        rect = nullptr;
        plugin->Dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
        if (!HasSize(rect)) {
            // Still no size: there is nothing to show (the destructor closes
            // the plug-in's editor again).
            editor.Hide();
            return;
        }
        editor.SetClientSize(ClampedEdge(rect->right), ClampedEdge(rect->bottom));
    }
    editor.ShowModal();
}
