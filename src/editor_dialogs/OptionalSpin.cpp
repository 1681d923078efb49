#include "editor_dialogs/OptionalSpin.h"

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

#ifdef __WXGTK__
// The number behind a GTK spin button's text; looked up in the running
// program, which links the toolkit already, so that no GTK header is needed.
using SpinGetValue = double (*)(void* spin);
#endif

} // namespace

OptionalSpin::OptionalSpin(wxWindow* parent, wxWindowID id, int min, int max, int value, long style)
    : wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style, min, max,
                 value)
{
    Bind(wxEVT_TEXT, &OptionalSpin::OnText, this);
    Bind(wxEVT_SPINCTRL, &OptionalSpin::OnSpin, this);
}

void OptionalSpin::SetBlank()
{
    if (blank_)
        return;
    kept_ = GetValue();
    blank_ = true;
    // Setting the same number again makes the toolkit write the text anew,
    // which GTKOutput now leaves empty; the framework sends no event for it.
    SetValue(kept_);
#ifndef __WXGTK__
    wxSpinCtrl::SetValue(wxString());
#endif
}

int OptionalSpin::GetNumber() const
{
    return blank_ ? kept_ : GetValue();
}

int OptionalSpin::HeldNumber() const
{
#ifdef __WXGTK__
    // The number behind the text, which reading the value would replace by
    // what the (empty) text says.
    if (auto get = reinterpret_cast<SpinGetValue>(dlsym(RTLD_DEFAULT, "gtk_spin_button_get_value")))
        return static_cast<int>(get(GetHandle()));
#endif
    return blank_ ? kept_ : GetValue();
}

void OptionalSpin::EndBlank()
{
    if (!blank_)
        return;
    blank_ = false;
    // The toolkit may have moved its number already (an arrow went from the
    // kept value); the text, left empty meanwhile, shows it now.
    SetValue(HeldNumber());
}

void OptionalSpin::OnText(wxCommandEvent& event)
{
    // A character typed into the empty field: the text is the user's now.
    if (blank_ && !event.GetString().empty())
        blank_ = false;
    event.Skip();
}

void OptionalSpin::OnSpin(wxSpinEvent& event)
{
    EndBlank();
    event.Skip();
}

#ifdef __WXGTK__
wxSpinCtrl::GTKInputResult OptionalSpin::GTKInput(double* value) const
{
    // The toolkit reads the text whenever it updates (leaving the field, an
    // arrow, the program asking for the value); an empty one would read as 0.
    if (blank_ && GetTextValue().empty()) {
        *value = kept_;
        return GTKInput_Converted;
    }
    return wxSpinCtrl::GTKInput(value);
}

bool OptionalSpin::GTKOutput(wxString* text) const
{
    // The toolkit writes the text after every change of its number: while
    // that number is still the kept one the text stays empty; any other
    // number came from the user or the program and ends the blank.
    if (blank_ && HeldNumber() == kept_) {
        text->clear();
        return true;
    }
    blank_ = false;
    return wxSpinCtrl::GTKOutput(text);
}

void OptionalSpin::GTKValueChanged()
{
    EndBlank();
    wxSpinCtrl::GTKValueChanged();
}
#endif
