#pragma once

#include <juce_core/juce_core.h>

/** The crash-report library: the calls the program makes, under the names and in the roles of the
    native crash-report library that the Windows client imports. Values are JSON-like (objects and
    strings); reports are written as envelope files into the database folder and sent to the DSN's
    service by the handler executable. Before sentry_init and after sentry_shutdown every call does
    nothing. Any thread. */

/** The start-up options, made by sentry_options_new and handed over to sentry_init. */
struct sentry_options_t;

/** A value: an object, a string, or nothing. Copies share an object, as the library's handles do. */
struct sentry_value_t
{
    juce::var value;
};

/** The id of a captured event; null when nothing was captured. */
using sentry_uuid_t = juce::Uuid;

sentry_options_t* sentry_options_new();
void sentry_options_set_release (sentry_options_t* options, const char* release);
void sentry_options_set_handler_path (sentry_options_t* options, const char* path);
void sentry_options_set_database_path (sentry_options_t* options, const char* path);
void sentry_options_set_dsn (sentry_options_t* options, const char* dsn);

/** Starts reporting with the options, which it takes over. Returns 0 on success. */
int sentry_init (sentry_options_t* options);

/** Stops reporting; the handler sends what is pending and exits. Returns 0. */
int sentry_shutdown();

sentry_value_t sentry_value_new_object();
sentry_value_t sentry_value_new_string (const char* text);

/** Sets a key of an object. Returns 0, or 1 when the value is not an object. */
int sentry_value_set_by_key (sentry_value_t object, const char* key, sentry_value_t value);

/** Replaces the user that reports carry. */
void sentry_set_user (sentry_value_t user);

/** A breadcrumb with its type, message and time. */
sentry_value_t sentry_value_new_breadcrumb (const char* type, const char* message);

/** Keeps the breadcrumb for later reports; only the newest 100 are kept. */
void sentry_add_breadcrumb (sentry_value_t breadcrumb);

/** An empty event with a fresh id and the time. */
sentry_value_t sentry_value_new_event();

/** Writes the event with release, user and breadcrumbs as a report. */
sentry_uuid_t sentry_capture_event (sentry_value_t event);
