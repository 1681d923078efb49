#pragma once
// Collects what GLib and GTK log (warnings such as GTK's theme parsing errors)
// while it lives. Both the classic and the structured log calls end in GLib's
// one log writer, which the first capture installs for the whole process; it
// passes everything on to GLib's default writer as well, so a message is still
// printed. Use from the GUI thread. Captures may nest: each sees what was
// logged since it began.
#include <string>
#include <vector>

class GLibLogCapture {
public:
    GLibLogCapture();
    ~GLibLogCapture();
    GLibLogCapture(const GLibLogCapture&) = delete;
    GLibLogCapture& operator=(const GLibLogCapture&) = delete;

    // "domain: message" of every message logged so far.
    std::vector<std::string> Messages() const;
    // How many of them contain `part`.
    size_t Count(const std::string& part) const;
    // "domain-LEVEL: message" of every critical or warning that the toolkit
    // (GTK, GDK, GLib, GObject) logged so far: each names a fault of ours,
    // such as a control given less room than it needs.
    std::vector<std::string> Complaints() const;

private:
    size_t first_;
};

// Fails the running test when the toolkit complained while it lived: every
// "Gtk-CRITICAL" or "Gtk-WARNING" line becomes one test failure, named after
// `what`.
class ToolkitComplaintsFail {
public:
    explicit ToolkitComplaintsFail(std::string what);
    ~ToolkitComplaintsFail();
    ToolkitComplaintsFail(const ToolkitComplaintsFail&) = delete;
    ToolkitComplaintsFail& operator=(const ToolkitComplaintsFail&) = delete;

private:
    std::string what_;
    GLibLogCapture log_;
};
