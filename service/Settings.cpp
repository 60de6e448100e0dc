#include "service/Settings.h"

#include "platform/SpecialFolders.h"
#include "service/AppDataFolder.h"
#include "service/ShutdownSingleton.h"
#include "service/XmlReader.h"
#include "service/XmlWriter.h"

#include <spdlog/spdlog.h>

namespace
{
constexpr const char* productName = "Zentrova";
constexpr const char* propertiesRootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

/** The values in the framework's XML properties format. */
std::unique_ptr<juce::XmlElement> createDocument (juce::PropertySet& values)
{
    auto document = std::make_unique<juce::XmlElement> (propertiesRootTag);
    const juce::ScopedLock sl (values.getLock());
    const auto& all = values.getAllProperties();

    // Every value as text, also one that looks like XML: the framework reads both forms, and text
    // reads back exactly as it was.
    for (int i = 0; i < all.size(); ++i)
    {
        auto* entry = document->createNewChildElement (valueTag);
        entry->setAttribute (nameAttribute, all.getAllKeys()[i]);
        entry->setAttribute (valueAttribute, all.getAllValues()[i]);
    }

    return document;
}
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
    // The framework's own save is never used: it passes every value through the framework's XML
    // parser (to store values that look like XML as elements) and writes characters that XML
    // cannot carry. Settings::save writes the same format through the program's XML writer.
    options.doNotSave = true;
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

    const auto file = getSettingsFile();

    if (XmlWriter::writeFile (*createDocument (*properties), file))
        properties->setNeedsToBeSaved (false);
    else
        spdlog::warn ("Settings could not be written to {}", file.getFullPathName().toStdString());

    makeOwnerOnly (file);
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
    // The properties file parses its file again with the framework's parser, which hangs or reads
    // past its buffer on some texts: only plain documents our reader accepts may reach it. Any
    // other is kept for the user instead of being overwritten with defaults.
    XmlReader::parseOwnFile (file, propertiesRootTag, XmlReader::Markup::plain);
}
