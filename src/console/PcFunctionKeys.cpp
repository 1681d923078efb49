#include "console/PcFunctionKeys.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "platform/X11Window.h"

#include <wx/event.h>

#include <algorithm>
#include <utility>

namespace {

// The hardware keycode of a key event from the display, 0 when unknown (an
// event the program made itself). The GTK port hands it on as the raw flags.
uint8_t HardwareKeycode(const wxKeyEvent& event)
{
#ifdef __WXGTK__
    const wxUint32 code = event.GetRawKeyFlags();
    return code >= 8 && code <= 255 ? static_cast<uint8_t>(code) : 0;
#else
    (void)event;
    return 0;
#endif
}

} // namespace

PcFunctionKeys::PcFunctionKeys(Sender send) : send_(std::move(send)) {}

bool PcFunctionKeys::ManualThere() const
{
    const OrgFile* organ = theOrgan;
    return organ != nullptr && manual >= std::max<int>(organ->FirstManual, 0) &&
           manual <= std::min<int>(organ->LastManual, 6);
}

void PcFunctionKeys::ForgetTheOrganLetGo()
{
    if (!ManualThere())
        return;
    const OrgManual& keys = theOrgan->Manuals[manual];
    // The MIDI input thread lets keys go under this lock (All Notes Off).
    MidiLock lock;
    for (int i = 0; i < 12; ++i) {
        const int key = keyIndex[i];
        if (down[i] != 0 && key >= 0 && key < OrgManual::KeyCount && (keys.keyStates[key] & 1) == 0)
            down[i] = 0;
    }
}

void PcFunctionKeys::End(int i)
{
    down[i] = 0;
    if (ManualThere())
        send_(manual, 36 + 12 * octave + i, false);
}

void PcFunctionKeys::ReleaseAll()
{
    ForgetTheOrganLetGo();
    for (int i = 0; i < 12; ++i)
        if (down[i] != 0)
            End(i);
}

bool PcFunctionKeys::AnyDown() const
{
    return std::any_of(std::begin(down), std::end(down), [](uint8_t d) { return d != 0; });
}

bool PcFunctionKeys::AnyKnownToDisplay() const
{
    for (int i = 0; i < 12; ++i)
        if (down[i] != 0 && code[i] != 0)
            return true;
    return false;
}

void PcFunctionKeys::EndTheKeyboardLetGo()
{
    if (!AnyKnownToDisplay())
        return;
    const X11Keymap keys = X11KeysDown();
    if (!keys.known)
        return;
    for (int i = 0; i < 12; ++i)
        if (down[i] != 0 && code[i] != 0 && !keys.Down(code[i])) {
            releaseToCome[i] = code[i];
            End(i);
        }
}

bool PcFunctionKeys::RepeatBeforeItsRelease(uint8_t hw)
{
    if (hw == 0 || std::find(std::begin(releaseToCome), std::end(releaseToCome), hw) ==
                       std::end(releaseToCome))
        return false;
    const X11Keymap keys = X11KeysDown();
    if (keys.known && !keys.Down(hw))
        return true;
    ReleaseCame(hw);
    return false;
}

void PcFunctionKeys::ReleaseCame(uint8_t hw)
{
    for (uint8_t& waiting : releaseToCome)
        if (waiting == hw)
            waiting = 0;
}

int PcFunctionKeys::HeldOf(const wxKeyEvent& event) const
{
    if (const uint8_t hw = HardwareKeycode(event); hw != 0)
        for (int i = 0; i < 12; ++i)
            if (down[i] != 0 && code[i] == hw)
                return i;
    const int k = event.GetKeyCode();
    if (k >= WXK_F1 && k <= WXK_F12 && down[k - WXK_F1] != 0)
        return k - WXK_F1;
    return -1;
}

bool PcFunctionKeys::Play(const wxKeyEvent& event, bool pressed)
{
    const uint8_t hw = HardwareKeycode(event);
    // A release the display's word may have been ahead of: the key's next
    // presses are new ones, whatever else this event does.
    const auto releaseCame = [&] {
        if (!pressed && hw != 0)
            ReleaseCame(hw);
    };
    OrgFile* organ = theOrgan;
    // A key pressed with Alt belongs to the menus and the window manager.
    const bool alt = event.AltDown();
    if (organ == nullptr || (alt && pressed)) {
        releaseCame();
        return false;
    }
    const int first = std::max<int>(organ->FirstManual, 0);
    const int last = std::min<int>(organ->LastManual, 6);
    // The manual chosen for an earlier organ may not exist in this one.
    if (manual < first || manual > last)
        manual = (1 >= first && 1 <= last) ? 1 : first;
    // A key the organ let go meanwhile (Panic, All Notes Off) is up: its
    // next press plays, and nothing below moves or ends it.
    ForgetTheOrganLetGo();
    const int k = event.GetKeyCode();
    const bool functionKey = k >= WXK_F1 && k <= WXK_F12;
    // The held key this event lets go, known by the key itself.
    const int released = pressed ? -1 : HeldOf(event);
    // A held key whose release went elsewhere is up before the modifiers of
    // this event move any note.
    EndTheKeyboardLetGo();
    releaseCame();
    bool ended = false;
    if (released >= 0) {
        // The release of a held key ends its note where it sounds, whatever
        // the modifiers became while it was held: with Alt it would stick
        // until the next press, and a changed octave would first move it and
        // sound the other note.
        if (down[released] != 0)
            End(released);
        ended = true;
    }
    // With Alt the modifiers choose nothing.
    if (alt)
        return ended;
    const bool shift = event.ShiftDown();
    const bool ctrl = event.ControlDown();
    const int newOctave = shift ? (ctrl ? 0 : 1) : (ctrl ? 3 : 2);
    int newManual = manual;
    if (ctrl && k >= '0' && k <= '9' && k - '0' >= first && k - '0' <= last)
        newManual = k - '0';
    if (newOctave != octave || newManual != manual) {
        // Held notes move along to the new octave and manual.
        for (int i = 0; i < 12; ++i)
            if (down[i] != 0) {
                send_(manual, 36 + 12 * octave + i, false);
                keyIndex[i] = send_(newManual, 36 + 12 * newOctave + i, true);
            }
        manual = newManual;
        octave = newOctave;
    }
    if (ended)
        return true;
    if (!functionKey || !pressed)
        return false;
    const int i = k - WXK_F1;
    if (down[i] != 0)
        return false; // the key's repeat
    // With the program behind, the display's repeats of a key let go wait
    // with its release, and the display has already said the key is up:
    // each would strike the note again until the release came.
    if (RepeatBeforeItsRelease(hw))
        return false;
    keyIndex[i] = send_(manual, 36 + 12 * octave + i, true);
    down[i] = 1;
    code[i] = hw;
    return true;
}
