#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

/** The program's one key/value settings file, in the data folder, in the framework's XML
    properties format. Created on first use, deleted with the framework's shut-down objects. */
class Settings : public juce::DeletedAtShutdown,
                 private juce::ChangeListener,
                 private juce::Timer
{
public:
    static constexpr int saveDelayMs = 1000;

    static constexpr const char* launchCountKey = "launch_count";
    static constexpr const char* advancedFeaturesKey = "advanced_features_enabled";
    static constexpr const char* footagePathKey = "footage_path";
    static constexpr const char* lastLocationKey = "last_location";
    static constexpr const char* activeApplicationKey = "active_application";
    static constexpr const char* firstNameKey = "first_name";
    static constexpr const char* lastNameKey = "last_name";
    static constexpr const char* emailKey = "email";
    static constexpr const char* tokenKey = "token";
    static constexpr const char* expiresAtKey = "expires_at";
    static constexpr const char* refreshTokenKey = "refresh_token";

    /** The process-wide object; null while it is being made or after shutdown deleted it. */
    static Settings* getInstance();

    ~Settings() override;

    juce::PropertiesFile* getProperties() const { return properties.get(); }

    /** The footage folder, defaulting to the user's Documents folder. */
    juce::String getFootagePath() const;

    /** Writes pending changes now. */
    void save();

    static juce::File getSettingsFile();
    static juce::PropertiesFile::Options createOptions();
    /** Moves a file that is no settings file we can read aside, as NAME.unreadable or, beside
        earlier copies that are all kept, NAME.unreadable-2 and so on, so that the defaults never
        overwrite it. */
    static void setAsideIfUnreadable (const juce::File& file);

private:
    Settings();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    std::unique_ptr<juce::PropertiesFile> properties;

    JUCE_DECLARE_NON_COPYABLE (Settings)
};
