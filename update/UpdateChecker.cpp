/*
 * Implements the update-check library by reading the appcast with a feed request and telling the
 * user through the notify function; nothing is ever downloaded. init starts a repeating timer from
 * the stored interval, and the timer and both check calls go through startCheck, which holds at
 * most one request at a time. When that request reports back, updateRequestFinished picks the
 * Windows x64 item, compares it with the application's version, chooses which message to show, if
 * any, and then deletes the request. resultWanted records whether any caller since the last result
 * asked for a visible answer. announcedVersion stops background checks from repeating the same new
 * version.
 */
#include "update/UpdateChecker.h"

#include "supdate/VersionText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr const char* availableTitle = "Update available";
constexpr const char* upToDateTitle = "No update available";
constexpr const char* failedTitle = "Update check failed";
constexpr const char* failedText = "The update information could not be read. Please try again later.";

// Returns the first Windows x64 item, or null when the feed has none, which updateRequestFinished
// treats like "no newer version".
const supdate::UpdateItem* findWindowsItem (const supdate::UpdateItems& items)
{
    for (const auto& item : items)
        if (item.os == supdate::UpdateItem::windowsX64)
            return &item;

    return nullptr;
}

juce::String describeVersion (const supdate::UpdateItem& item)
{
    // The short version text is preferred; without one the numeric version is formatted.
    return item.shortVersion.isNotEmpty() ? item.shortVersion : supdate::versionToString (item.version);
}
}

UpdateChecker::UpdateChecker (Notify notifyToUse) : notify (std::move (notifyToUse))
{
}

UpdateChecker::~UpdateChecker()
{
    cleanup();
}

UpdateChecker::Notify UpdateChecker::createDefaultNotify()
{
    return [] (const juce::String& title, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text, "OK");
    };
}

void UpdateChecker::setAppcastUrl (const juce::String& url)
{
    appcastUrl = juce::URL (url);
}

void UpdateChecker::setDsaPubPem (const juce::String&)
{
    // Nothing is downloaded here, so there is nothing to verify with the key.
}

void UpdateChecker::setAppDetails (const juce::String&, const juce::String& name, const juce::String& version)
{
    appName = name;
    appVersion = version;
}

void UpdateChecker::setCanShutdownCallback (CanShutdownCallback)
{
    // Nothing is installed here, so the application is never asked to shut down.
}

void UpdateChecker::setShutdownRequestCallback (ShutdownRequestCallback)
{
    // Nothing is installed here, so the application is never asked to shut down.
}

void UpdateChecker::setUpdateCheckInterval (int seconds)
{
    intervalSeconds = seconds;
}

void UpdateChecker::init()
{
    // A zero or negative interval starts no timer; with Twinkle's 3600 seconds the timer fires
    // every 3,600,000 ms.
    if (intervalSeconds > 0)
        startTimer (intervalSeconds * millisecondsPerSecond);
}

void UpdateChecker::checkUpdateWithUi()
{
    startCheck (true);
}

void UpdateChecker::checkUpdateWithoutUi()
{
    startCheck (false);
}

void UpdateChecker::cleanup()
{
    // The timer is stopped before the request goes, so no new check can start during cleanup.
    stopTimer();
    request.reset();
}

void UpdateChecker::timerCallback()
{
    startCheck (false);
}

void UpdateChecker::startCheck (bool withUi)
{
    // The flag is only set here and is cleared when a result arrives. A UI check made while a
    // background read is running therefore gets that read's result shown instead of starting a
    // second read.
    resultWanted = resultWanted || withUi;

    // With no appcast URL nothing is read, but a wanted UI result stays pending until a later read
    // finishes.
    if (request != nullptr || appcastUrl.isEmpty())
        return;

    request = std::make_unique<supdate::UpdateRequest> (appcastUrl, supdate::RequestOptions());
    request->setListener (this);
    request->startThread();
}

void UpdateChecker::updateRequestFinished (int status, const supdate::UpdateItems& items)
{
    // The flag is consumed by this result, so the next timer check is silent again.
    const auto withUi = resultWanted;
    resultWanted = false;
    const auto* candidate = findWindowsItem (items);
    const auto current = supdate::parseVersion (appVersion);

    // A newer version is reported even after a background check, and even with a failed status;
    // failures and "up to date" are shown only when a UI check asked for them.
    if (candidate != nullptr && supdate::isNewerThan (candidate->version, current))
        reportNewerVersion (*candidate, withUi);
    else if (withUi && status != supdate::UpdateRequest::ok)
        notify (failedTitle, failedText);
    else if (withUi)
        notify (upToDateTitle, appName + " " + appVersion + " is the newest version.");

    // Last: the request that is calling is deleted here.
    request.reset();
}

void UpdateChecker::reportNewerVersion (const supdate::UpdateItem& item, bool withUi)
{
    // A background check names each new version once, rather than every hour.
    if (! withUi && item.version == announcedVersion)
        return;

    // A UI check always shows the new version and records it, so later background checks stay
    // silent about it.
    announcedVersion = item.version;
    notify (availableTitle, appName + " " + describeVersion (item) + " is available. You are using version "
                                + appVersion + ".");
}
