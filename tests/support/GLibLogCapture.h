#pragma once
// Collects what GLib and GTK log (warnings such as GTK's theme parsing errors)
// while it lives. Both the classic and the structured log calls end in GLib's
// one log writer, which the first capture installs for the whole process; it
// passes everything on to GLib's default writer as well, so a message is still
// printed. Use from the GUI thread; one capture at a time.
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
};
