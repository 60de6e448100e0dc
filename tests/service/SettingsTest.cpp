#include "service/AppDataFolder.h"
#include "service/Settings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlCharacters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using zentrova::test::waitUntil;

juce::String fileMode (const juce::File& f)
{
    struct stat info {};
    stat (f.getFullPathName().toRawUTF8(), &info);
    return juce::String::toHexString ((int) (info.st_mode & 0777));
}

TEST (Settings, LivesInTheDataFolderAndSavesOnceAfterAQuietSecond)
{
    auto* settings = Settings::getInstance();
    ASSERT_NE (nullptr, settings);
    EXPECT_EQ (settings, Settings::getInstance());

    const auto file = Settings::getSettingsFile();
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Zentrova/Zentrova"), file);
    EXPECT_EQ ("1c0", fileMode (getAppDataFolder()));

    auto* properties = settings->getProperties();
    EXPECT_EQ ("0", properties->getValue (Settings::expiresAtKey, "0"));
    EXPECT_FALSE (properties->getBoolValue (Settings::advancedFeaturesKey, false));

    // Other tests may have saved the file already: watch for the next version of it.
    const auto before = file.getLastModificationTime();
    const auto launches = properties->getIntValue (Settings::launchCountKey, 0) + 1;
    properties->setValue (Settings::launchCountKey, launches);
    properties->setValue (Settings::activeApplicationKey, "Arena");

    // The first new version must already hold both changes: they were saved together.
    ASSERT_TRUE (waitUntil ([&] { return file.existsAsFile() && file.getLastModificationTime() != before; }, 5000));
    const auto xml = juce::parseXML (file);
    ASSERT_NE (nullptr, xml);
    EXPECT_EQ ("PROPERTIES", xml->getTagName());
    const auto* savedCount = xml->getChildByAttribute ("name", "launch_count");
    ASSERT_NE (nullptr, savedCount);
    EXPECT_EQ (juce::String (launches), savedCount->getStringAttribute ("val"));
    EXPECT_NE (nullptr, xml->getChildByAttribute ("name", "active_application"));
    EXPECT_EQ ("180", fileMode (file));

    juce::PropertiesFile reread (file, Settings::createOptions());
    EXPECT_EQ (launches, reread.getIntValue (Settings::launchCountKey));
    EXPECT_EQ ("Arena", reread.getValue (Settings::activeApplicationKey));
}

TEST (Settings, MissingOrCorruptFilesReadAsDefaultsAndCorruptOnesAreKept)
{
    const auto folder = zentrova::test::makeTempFolder ("settings");
    juce::PropertiesFile missing (folder.getChildFile ("absent"), Settings::createOptions());
    EXPECT_EQ (0, missing.getIntValue (Settings::launchCountKey, 0));
    EXPECT_EQ (juce::String(), missing.getValue (Settings::tokenKey));

    const auto corrupt = folder.getChildFile ("broken");
    corrupt.replaceWithText ("<PROPERTIES><VALUE name=\"launch_count\" val=");
    juce::PropertiesFile broken (corrupt, Settings::createOptions());
    EXPECT_EQ (0, broken.getIntValue (Settings::launchCountKey, 0));
}

// The framework's parser hangs or reads past its buffer on some of these: they are set aside before
// it sees them. Found one after another, each is kept beside the ones set aside before it, which
// keep their bytes.
TEST (Settings, FilesTheFrameworkCannotTakeAreSetAsideByteForByte)
{
    const auto folder = zentrova::test::makeTempFolder ("settings");
    const std::string unreadable[] = {
        "<PROPERTIES><??>e",
        std::string ("<n>\xff", 4),
        "<PROPERTIES><VALUE name=\"a\" val=\"1\"/><?pi x?>text</PROPERTIES>",
        "<!DOCTYPE PROPERTIES [<!ENTITY e \"1\">]><PROPERTIES/>",
        "<OTHER/>",
        "<PROPERTIES><VALUE name=\"first_name\" val=\"A&#1;\"/></PROPERTIES>",
    };
    // Zentrova.unreadable for the first, then Zentrova.unreadable-2 and so on.
    const auto keptAs = [&] (size_t index)
    {
        return folder.getChildFile ("Zentrova.unreadable" + (index == 0 ? juce::String() : "-" + juce::String ((int) index + 1)));
    };

    for (size_t i = 0; i < std::size (unreadable); ++i)
    {
        const auto& bytes = unreadable[i];
        const auto file = folder.getChildFile ("Zentrova");
        file.replaceWithData (bytes.data(), bytes.size());
        zentrova::test::LogCapture log;
        Settings::setAsideIfUnreadable (file);

        EXPECT_FALSE (file.exists()) << bytes;
        EXPECT_NE (log.text().find ((file.getFullPathName() + " could not be read (").toStdString()), std::string::npos) << log.text();

        for (size_t j = 0; j <= i; ++j)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (keptAs (j).loadFileAsData (kept)) << unreadable[j];
            EXPECT_EQ (unreadable[j], std::string (static_cast<const char*> (kept.getData()), kept.getSize()));
        }
    }

    const auto good = folder.getChildFile ("good");
    good.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"launch_count\" val=\"3\"/>\n</PROPERTIES>\n");
    Settings::setAsideIfUnreadable (good);
    EXPECT_EQ (3, juce::PropertiesFile (good, Settings::createOptions()).getIntValue (Settings::launchCountKey));
}

TEST (Settings, EveryCharacterOfAValueReadsBackOrAsTheReplacementCharacter)
{
    auto* settings = Settings::getInstance();
    auto* properties = settings->getProperties();
    const auto file = Settings::getSettingsFile();
    auto chunks = zentrova::test::everyCharacterInChunks();
    // The framework's own save stored values that look like XML as elements, which read back as
    // other text.
    chunks.push_back ("<a  b='1'/>");
    chunks.push_back ("<first>Ann</first> <last/>");

    for (size_t i = 0; i < chunks.size(); ++i)
        properties->setValue ("chars" + juce::String ((int) i), chunks[i]);

    settings->save();

    // What the next start does with the file.
    Settings::setAsideIfUnreadable (file);
    ASSERT_TRUE (file.existsAsFile());
    const juce::PropertiesFile reread (file, Settings::createOptions());

    for (size_t i = 0; i < chunks.size(); ++i)
        EXPECT_TRUE (reread.getValue ("chars" + juce::String ((int) i)) == zentrova::test::asXmlCarriesIt (chunks[i]))
            << "chunk " << i;

    for (size_t i = 0; i < chunks.size(); ++i)
        properties->removeValue ("chars" + juce::String ((int) i));

    settings->save();
}
}
