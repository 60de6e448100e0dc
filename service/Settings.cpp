#include "service/Settings.h"

#include "platform/SpecialFolders.h"
#include "service/AppDataFolder.h"
#include "service/ShutdownSingleton.h"
#include "service/XmlReader.h"

#include <spdlog/spdlog.h>

namespace
{
constexpr const char* productName = "Zentrova";
constexpr const char* propertiesRootTag = "PROPERTIES";
}

Settings* Settings::getInstance()
{
    return ShutdownSingleton<Settings>::get ([] { return new Settings(); });
}

juce::PropertiesFile::Options Settings::createOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = {};
    options.folderName = {};
    options.osxLibrarySubFolder = juce::String ("Application Support/") + productName;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Saving is timed here rather than by the file itself, so that each save can restrict the
    // file to its owner: it may hold the account's tokens.
    options.millisecondsBeforeSaving = -1;
    options.processLock = nullptr;
    return options;
}

juce::File Settings::getSettingsFile()
{
    return getAppDataFolder().getChildFile (productName);
}

Settings::Settings()
{
    const auto file = getSettingsFile();
    setAsideIfUnreadable (file);
    properties = std::make_unique<juce::PropertiesFile> (file, createOptions());
    properties->addChangeListener (this);
}

Settings::~Settings()
{
    properties->removeChangeListener (this);
    save();
    ShutdownSingleton<Settings>::instanceDeleted (this);
}

juce::String Settings::getFootagePath() const
{
    return properties->getValue (footagePathKey, SpecialFolders::getDocumentsFolder().getFullPathName());
}

void Settings::save()
{
    stopTimer();

    if (! properties->needsToBeSaved())
        return;

    properties->saveIfNeeded();
    makeOwnerOnly (getSettingsFile());
}

void Settings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    startTimer (saveDelayMs);
}

void Settings::timerCallback()
{
    save();
}

void Settings::setAsideIfUnreadable (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // The properties file parses its file again with the framework's parser, which hangs or reads
    // past its buffer on some texts: only plain documents our reader accepts may reach it.
    juce::String error;
    const auto xml = XmlReader::parseFile (file, error, XmlReader::Markup::plain);

    if (xml != nullptr && xml->hasTagName (propertiesRootTag))
        return;

    // Keep the unreadable file for the user instead of overwriting it with defaults.
    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    aside.deleteFile();
    file.moveFileTo (aside);
    spdlog::warn ("Settings file could not be read ({}); kept as {} and started with defaults",
                  error.toStdString(), aside.getFullPathName().toStdString());
}
