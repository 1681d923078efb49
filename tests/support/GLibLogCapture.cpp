#include "support/GLibLogCapture.h"

#include <glib.h>

#include <mutex>

namespace {

std::mutex lock;
bool capturing = false;
std::vector<std::string> captured;

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    std::string domain, message;
    for (gsize i = 0; i < count; ++i) {
        const GLogField& field = fields[i];
        if (field.value == nullptr)
            continue;
        const auto* text = static_cast<const char*>(field.value);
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
        if (capturing)
            captured.push_back(domain + ": " + message);
    }
    return g_log_writer_default(level, fields, count, data);
}

} // namespace

GLibLogCapture::GLibLogCapture()
{
    static std::once_flag installed;
    std::call_once(installed, [] { g_log_set_writer_func(Writer, nullptr, nullptr); });
    std::lock_guard<std::mutex> guard(lock);
    captured.clear();
    capturing = true;
}

GLibLogCapture::~GLibLogCapture()
{
    std::lock_guard<std::mutex> guard(lock);
    capturing = false;
    captured.clear();
}

std::vector<std::string> GLibLogCapture::Messages() const
{
    std::lock_guard<std::mutex> guard(lock);
    return captured;
}

size_t GLibLogCapture::Count(const std::string& part) const
{
    size_t n = 0;
    for (const std::string& message : Messages())
        n += message.find(part) != std::string::npos;
    return n;
}
