/*
 * Collects GLib's log messages for tests through one process-wide structured log writer, which the
 * first capture installs. The writer pulls the domain and message fields out of each entry and
 * appends them to a shared list, but only while at least one capture lives. It then hands the
 * entry on to GLib's default writer. Each capture remembers where the list stood when it began, so
 * its queries see only later entries. ToolkitComplaintsFail owns such a capture and turns the
 * toolkit warnings it saw into test failures when it is destroyed.
 */
#include "support/GLibLogCapture.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <mutex>

namespace {

struct Entry {
    GLogLevelFlags level;
    std::string domain;
    std::string message;
};

std::mutex lock;
int captures = 0;
std::vector<Entry> captured;

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    std::string domain, message;
    for (gsize i = 0; i < count; ++i) {
        const GLogField& field = fields[i];
        if (field.value == nullptr)
            continue;
        const auto* text = static_cast<const char*>(field.value);
        // A negative length marks a nul-terminated value, as GLogField defines it; otherwise the
        // value is taken as exactly that many bytes.
        const std::string value = field.length < 0
                                      ? std::string(text)
                                      : std::string(text, static_cast<size_t>(field.length));
        if (g_strcmp0(field.key, "GLIB_DOMAIN") == 0)
            domain = value;
        else if (g_strcmp0(field.key, "MESSAGE") == 0)
            message = value;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // With no capture alive, entries are dropped, so the list does not grow between tests.
        if (captures > 0)
            captured.push_back({level, domain, message});
    }
    // Forwarding keeps every message printed as before, captured or not.
    return g_log_writer_default(level, fields, count, data);
}

bool IsToolkitDomain(const std::string& domain)
{
    return domain == "Gtk" || domain == "Gdk" || domain == "GLib" || domain == "GLib-GObject" ||
           domain == "GLib-GIO";
}

} // namespace

GLibLogCapture::GLibLogCapture()
{
    static std::once_flag installed;
    // The writer is set once per process and never removed; later captures reuse it.
    std::call_once(installed, [] { g_log_set_writer_func(Writer, nullptr, nullptr); });
    std::lock_guard<std::mutex> guard(lock);
    // Only the outermost capture empties the list, so the first_ of captures still alive stays a
    // valid index.
    if (captures++ == 0)
        captured.clear();
    first_ = captured.size();
}

GLibLogCapture::~GLibLogCapture()
{
    std::lock_guard<std::mutex> guard(lock);
    // The list is emptied only when the last capture ends, never under a nested one.
    if (--captures == 0)
        captured.clear();
}

std::vector<std::string> GLibLogCapture::Messages() const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> messages;
    for (size_t i = first_; i < captured.size(); ++i)
        messages.push_back(captured[i].domain + ": " + captured[i].message);
    return messages;
}

size_t GLibLogCapture::Count(const std::string& part) const
{
    size_t n = 0;
    for (const std::string& message : Messages())
        n += message.find(part) != std::string::npos;
    return n;
}

std::vector<std::string> GLibLogCapture::Complaints() const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> complaints;
    for (size_t i = first_; i < captured.size(); ++i) {
        const Entry& entry = captured[i];
        if (!IsToolkitDomain(entry.domain))
            continue;
        // An entry carrying both bits reports as CRITICAL; entries with neither, such as info or
        // debug, are skipped.
        const char* level = (entry.level & G_LOG_LEVEL_CRITICAL) != 0  ? "CRITICAL"
                            : (entry.level & G_LOG_LEVEL_WARNING) != 0 ? "WARNING"
                                                                       : nullptr;
        if (level != nullptr)
            complaints.push_back(entry.domain + "-" + level + ": " + entry.message);
    }
    return complaints;
}

ToolkitComplaintsFail::ToolkitComplaintsFail(std::string what) : what_(std::move(what)) {}

ToolkitComplaintsFail::~ToolkitComplaintsFail()
{
    // log_ is destroyed only after this body, so its complaints are still readable here.
    for (const std::string& complaint : log_.Complaints())
        ADD_FAILURE() << what_ << ": " << complaint;
}
