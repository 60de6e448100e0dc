/*
 * Sets up the crash-report library from options built out of the product info, the service
 * configuration and the data folder. It then names the user by the stored e-mail or a fallback
 * address. startCrashReporter checks the handler, database folder, DSN and release in that order,
 * returning the first failure's text before touching the library. Only a full pass reaches
 * sentry_init. Breadcrumb messages and exception values go through SecretFilter::redact before
 * they are recorded.
 */
#include "service/CrashReporting.h"

#include "platform/CrashReportLibrary.h"
#include "service/AppDataFolder.h"
#include "service/ProductInfo.h"
#include "service/SecretFilter.h"
#include "service/ServiceConfig.h"
#include "service/Settings.h"

namespace
{
constexpr const char* databaseFolderName = "sentry";
constexpr const char* breadcrumbType = "default";
constexpr const char* breadcrumbLevel = "info";
constexpr const char* uiCategory = "ui";

sentry_value_t text (const juce::String& value)
{
    return sentry_value_new_string (value.toRawUTF8());
}

juce::String configuredDsn()
{
    const auto dsn = ServiceConfig::get().getCrashDsn();

    // Reports carry the user's address: they go only to https, or to this computer.
    return ServiceConfig::isAcceptableServiceUrl (dsn) ? dsn : juce::String();
}

juce::String storedEmail()
{
    auto* settings = Settings::getInstance();
    // Without a settings instance the address is empty, which initCrashReporting turns into the
    // fallback address.
    return settings != nullptr ? settings->getProperties()->getValue (Settings::emailKey) : juce::String();
}

bool isExistingFile (const juce::String& path)
{
    // A relative path is refused even when such a file exists.
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

bool makeDatabaseFolder (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File folder (path);

    // An existing folder is accepted as it is; only a folder made here is restricted to its owner.
    if (folder.isDirectory())
        return true;

    return folder.createDirectory().wasOk() && makeOwnerOnly (folder);
}
}

juce::String initCrashReporting()
{
    return initCrashReporting (getDefaultCrashReportOptions());
}

CrashReportOptions getDefaultCrashReportOptions()
{
    CrashReportOptions options;
    options.release = (ProductInfo::getProductName() + "@" + ProductInfo::getVersion()).removeCharacters (" ");
    options.dsn = configuredDsn();
    options.handlerPath = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getSiblingFile (crashHandlerFileName)
                              .getFullPathName();
    options.databasePath = getAppDataFolder().getChildFile (databaseFolderName).getFullPathName();
    return options;
}

juce::String initCrashReporting (const CrashReportOptions& options)
{
    const auto error = startCrashReporter (options);

    // The user is set only after a successful start; on failure just the error text is returned.
    if (error.isEmpty())
    {
        const auto email = storedEmail();
        setCrashUser (email.isNotEmpty() ? email : juce::String (fallbackCrashUserEmail));
    }

    return error;
}

juce::String startCrashReporter (const CrashReportOptions& options)
{
    // All checks run before the library is touched; a missing handler returns before any database
    // folder is made.
    if (! isExistingFile (options.handlerPath))
        return "Crashhandler not found.";

    if (! makeDatabaseFolder (options.databasePath))
        return "Failed to create database directory";

    if (options.dsn.isEmpty())
        return "DSN not set";

    if (options.release.isEmpty())
        return "Release not set";

    auto* libraryOptions = sentry_options_new();
    sentry_options_set_release (libraryOptions, options.release.toRawUTF8());
    sentry_options_set_handler_path (libraryOptions, options.handlerPath.toRawUTF8());
    sentry_options_set_database_path (libraryOptions, options.databasePath.toRawUTF8());
    sentry_options_set_dsn (libraryOptions, options.dsn.toRawUTF8());
    sentry_init (libraryOptions);
    return {};
}

void setCrashUser (const juce::String& email)
{
    auto user = sentry_value_new_object();
    sentry_value_set_by_key (user, "email", text (email));
    sentry_set_user (user);
}

void addBreadcrumb (const juce::String& category, const juce::String& message)
{
    // Empty text is dropped before redaction, so nothing is recorded for it.
    if (category.isEmpty() || message.isEmpty())
        return;

    auto breadcrumb = sentry_value_new_breadcrumb (breadcrumbType, SecretFilter::redact (message).toRawUTF8());
    sentry_value_set_by_key (breadcrumb, "category", text (category));
    sentry_value_set_by_key (breadcrumb, "level", text (breadcrumbLevel));
    sentry_add_breadcrumb (breadcrumb);
}

void addUiBreadcrumb (const juce::String& message)
{
    addBreadcrumb (uiCategory, message);
}

void captureException (const juce::String& type, const juce::String& value)
{
    // Unlike addBreadcrumb, an empty type or value is still sent.
    auto exception = sentry_value_new_object();
    sentry_value_set_by_key (exception, "type", text (type));
    sentry_value_set_by_key (exception, "value", text (SecretFilter::redact (value)));

    auto event = sentry_value_new_event();
    sentry_value_set_by_key (event, "exception", exception);
    sentry_capture_event (event);
}

void shutdownCrashReporting()
{
    sentry_shutdown();
}
