#pragma once
// A spin control that can show no number at all: a dialog that edits several
// objects at once shows a value on which they differ as an empty spin. The
// toolkit's spin keeps a number behind its text and puts that number back
// into an empty text as soon as it reads the text (on leaving the field, on
// an arrow), so the control keeps the value aside while it is blank and
// answers it for an empty text. The first arrow, key or typed character ends
// the blank for good: the spin then shows and reports numbers as any other,
// counting from the value kept. GUI thread only.
#include <wx/spinctrl.h>

class OptionalSpin : public wxSpinCtrl {
public:
    OptionalSpin(wxWindow* parent, wxWindowID id, int min, int max, int value,
                 long style = wxSP_ARROW_KEYS);

    // Empties the text and keeps the current value aside. Sends no event.
    void SetBlank();
    // True while the text is empty because of SetBlank and the user has not
    // changed the control since.
    bool IsBlank() const { return blank_; }
    // The value kept while blank, else the control's value.
    int GetNumber() const;

#ifdef __WXGTK__
    GTKInputResult GTKInput(double* value) const override;
    bool GTKOutput(wxString* text) const override;
    void GTKValueChanged() override;
#endif

private:
    int HeldNumber() const;
    void EndBlank();
    void OnText(wxCommandEvent& event);
    void OnSpin(wxSpinEvent& event);

    mutable bool blank_ = false; // ended in GTKOutput, which the toolkit calls as const
    int kept_ = 0;
};
