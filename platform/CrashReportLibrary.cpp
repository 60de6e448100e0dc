/*
 * Implements the library's C entry points on top of CrashReportClient. Options objects collect
 * strings until sentry_init hands them to the client, and values are juce::var objects wrapped in
 * sentry_value_t. Null pointers are tolerated throughout: a null string becomes empty text, and a
 * null options object is ignored by the setters or makes init fail.
 */
#include "platform/CrashReportLibrary.h"

#include "platform/CrashReportClient.h"

#include <memory>

struct sentry_options_t
{
    CrashReportClient::Options options;
};

namespace
{
juce::String textOf (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

sentry_value_t newObject()
{
    return { juce::var (new juce::DynamicObject()) };
}
}

sentry_options_t* sentry_options_new()
{
    return new sentry_options_t();
}

void sentry_options_set_release (sentry_options_t* options, const char* release)
{
    if (options != nullptr)
        options->options.release = textOf (release);
}

void sentry_options_set_handler_path (sentry_options_t* options, const char* path)
{
    if (options != nullptr)
        options->options.handlerPath = textOf (path);
}

void sentry_options_set_database_path (sentry_options_t* options, const char* path)
{
    if (options != nullptr)
        options->options.databasePath = textOf (path);
}

void sentry_options_set_dsn (sentry_options_t* options, const char* dsn)
{
    if (options != nullptr)
        options->options.dsn = textOf (dsn);
}

int sentry_init (sentry_options_t* options)
{
    // Ownership passes here, so the options are freed on every path, including failure; the caller
    // must not use them afterwards.
    const std::unique_ptr<sentry_options_t> owned (options);

    if (owned == nullptr)
        return 1;

    // Returns 0 on success and 1 when the client could not start.
    return CrashReportClient::getInstance().start (owned->options) ? 0 : 1;
}

int sentry_shutdown()
{
    CrashReportClient::getInstance().stop();
    return 0;
}

sentry_value_t sentry_value_new_object()
{
    return newObject();
}

sentry_value_t sentry_value_new_string (const char* text)
{
    return { textOf (text) };
}

int sentry_value_set_by_key (sentry_value_t object, const char* key, sentry_value_t value)
{
    auto* dynamicObject = object.value.getDynamicObject();

    if (dynamicObject == nullptr || key == nullptr)
        return 1;

    // A var holding a DynamicObject shares that object between copies, so setting a key through
    // the by-value handle changes the caller's object.
    dynamicObject->setProperty (textOf (key), value.value);
    return 0;
}

void sentry_set_user (sentry_value_t user)
{
    CrashReportClient::getInstance().setUser (user.value);
}

sentry_value_t sentry_value_new_breadcrumb (const char* type, const char* message)
{
    auto breadcrumb = newObject();
    auto* object = breadcrumb.value.getDynamicObject();
    object->setProperty ("timestamp", CrashReportClient::now());

    if (type != nullptr)
        object->setProperty ("type", textOf (type));

    if (message != nullptr)
        object->setProperty ("message", textOf (message));

    return breadcrumb;
}

void sentry_add_breadcrumb (sentry_value_t breadcrumb)
{
    CrashReportClient::getInstance().addBreadcrumb (breadcrumb.value);
}

sentry_value_t sentry_value_new_event()
{
    auto event = newObject();
    auto* object = event.value.getDynamicObject();
    // The client's report building keeps the id and timestamp set here, since it only fills those
    // fields when they are absent.
    object->setProperty ("event_id", juce::Uuid().toString());
    object->setProperty ("timestamp", CrashReportClient::now());
    return event;
}

sentry_uuid_t sentry_capture_event (sentry_value_t event)
{
    return CrashReportClient::getInstance().capture (event.value);
}
