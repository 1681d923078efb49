#pragma once
// State changes never draw: they post a redraw notice to the console panel,
// which repaints the control later on the GUI thread. The panel installs the
// sink that queues each notice to it as an event (PanelRedrawSink(),
// app/OrgEventReceivers.h); until it does, notices go nowhere.
//
// A notice may wait in the queue while the disposition editor deletes the
// control or the organ is unloaded, so it carries a weak reference to the
// control's lifetime: Target() answers null for a control that is gone (or when
// no organ is loaded), and such a notice must be dropped, not delivered.
#include <memory>

class OrgControl;

enum class OrgRedrawKind {
    DrawstopChanged,  // EVT_ORG_DRAWSTOP_CHANGED
    ButtonChanged,    // EVT_ORG_BUTTON_CHANGED
    EnclosureChanged, // EVT_ORG_ENCLOSURE_CHANGED
};

class OrgRedrawNotice {
public:
    OrgRedrawNotice() = default;
    OrgRedrawNotice(OrgRedrawKind kind, OrgControl* control, std::weak_ptr<const void> life)
        : kind_(kind), control_(control), life_(std::move(life)) {}

    OrgRedrawKind Kind() const { return kind_; }
    // The control to repaint, or null when it was deleted after posting or no
    // organ is loaded any more.
    OrgControl* Target() const;

private:
    OrgRedrawKind kind_ = OrgRedrawKind::DrawstopChanged;
    OrgControl* control_ = nullptr;
    std::weak_ptr<const void> life_;
};

class OrgRedrawSink {
public:
    virtual ~OrgRedrawSink() = default;
    // Queues the notice; must not repaint at once.
    virtual void Post(const OrgRedrawNotice& notice) = 0;
};

// The installed sink, or null. Not owned; reset to null between tests.
OrgRedrawSink* GetRedrawSink();
// Answers the sink installed before.
OrgRedrawSink* SetRedrawSink(OrgRedrawSink* sink);

// Posts a notice for `control` to the installed sink (nothing without one).
void PostRedrawNotice(OrgRedrawKind kind, OrgControl* control);
