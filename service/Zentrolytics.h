#pragma once

#include <juce_analytics/juce_analytics.h>
#include <juce_events/juce_events.h>

class GoogleAnalyticsDestination;
class User;

/** The program's usage analytics: start and end of use, page views, errors and sign-ins, sent in
    batches by a background thread. Events are recorded on the main thread. */
class Zentrolytics : public juce::DeletedAtShutdown
{
public:
    ~Zentrolytics() override;

    /** getInstance() makes the process-wide object on first use; it returns null while the object is
        being made and after shutdown deleted it. */
    JUCE_DECLARE_SINGLETON (Zentrolytics, true)

    /** Start of use; once, at start-up. */
    void appStarted();

    /** End of use; only the first call sends anything. */
    void appStopped();

    /** A page was shown. An empty url becomes "/" + name; the url is lower-cased with "-" for
        blanks. Also leaves a "ui" breadcrumb for crash reports. */
    void pageView (const juce::String& name, const juce::String& url = {});

    /** An error event with the action and label. Secrets in either text are blanked out. */
    void logError (const juce::String& action, const juce::String& label);

    /** Marks the user properties of a signed-in user; the user's details are not sent. */
    void userLoggedIn (const User& user);

    /** The version of the active host application, sent with every event. */
    void setHostVersion (const juce::String& version);

    /** The anonymous id of this computer that events carry: 32 lower-case hexadecimal digits. */
    static juce::String getAnalyticsUserId();

private:
    Zentrolytics();

    juce::Analytics* getCollector() const;

    bool stopped = false;
    juce::Analytics* analytics = nullptr;
    GoogleAnalyticsDestination* destination = nullptr;
    juce::StringPairArray userProperties { true };

    JUCE_DECLARE_NON_COPYABLE (Zentrolytics)
};
