#include "catalogue/InstallFolders.h"
#include "catalogue/Resolume.h"
#include "platform/SpecialFolders.h"
#include "service/XmlReader.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlCharacters.h"

#include <gtest/gtest.h>

using zentrova::test::bytesOf;
using zentrova::test::clearInstallState;
using zentrova::test::FakeProcessFinder;
using zentrova::test::hostConfigXml;
using zentrova::test::writeHostConfig;

namespace
{
class HostModel : public ::testing::Test
{
protected:
    void SetUp() override { clearInstallState(); }
    void TearDown() override { clearInstallState(); }

    std::shared_ptr<Resolume> load (const juce::String& folder, const juce::String& xml)
    {
        auto [host, error] = Resolume::load (writeHostConfig (folder, xml), processes);
        EXPECT_EQ (error, "");
        return host;
    }

    std::shared_ptr<FakeProcessFinder> processes = std::make_shared<FakeProcessFinder>();
};

/** The preference text the writer produces for a document, for exact comparisons. */
juce::String written (const juce::String& xml)
{
    return juce::parseXML (xml)->toString();
}
}

TEST_F (HostModel, IdentityAndTargetComeFromTheFolderAndTheVersion)
{
    struct Case { const char* folder; int major; const char* name; const char* label; const char* target; };
    const Case cases[] = {
        { "Resolume Arena 6", 6, "arena6", " Arena 6", "resolume6_win64" },
        { "Resolume Avenue 6", 6, "avenue6", " Avenue 6", "resolume6_win64" },
        { "Resolume Arena", 7, "arena", " Arena", "resolume7_win64" },
        { "Resolume Avenue", 7, "avenue", " Avenue", "resolume7_win64" },
        { "Resolume Avenue", 8, "avenue", " Avenue", "resolume7_win64" },
        { "Resolume Arena", 5, "arena", " Arena", "win64" },
        { "Resolume Arena", -1, "arena", " Arena", "win64" },
    };

    for (const auto& c : cases)
    {
        const auto host = load (c.folder, hostConfigXml (c.major));
        EXPECT_EQ (host->getName(), c.name) << c.folder;
        EXPECT_EQ (host->getLabel(), c.label) << c.folder;
        EXPECT_EQ (host->getDeploymentTarget(), c.target) << c.folder << " " << c.major;
        EXPECT_EQ (host->getMajorVersion(), c.major);
        EXPECT_TRUE (host->isLoaded());
    }
}

TEST_F (HostModel, VersionAndProductNameAreRead)
{
    const auto host = load ("Resolume Arena", hostConfigXml (7));
    EXPECT_EQ (host->getProductName(), "Arena");
    EXPECT_EQ (host->getVersion(), Version ({ 7, 2, 1 }));
    EXPECT_EQ (host->getRevision(), 9);
    EXPECT_EQ (host->getHostFolder(), SpecialFolders::getDocumentsFolder().getChildFile ("Resolume Arena"));
}

TEST_F (HostModel, UnreadablePreferencesGiveTheirErrors)
{
    const auto folder = SpecialFolders::getDocumentsFolder().getChildFile ("Resolume Arena/Preferences");
    struct Case { juce::File file; const char* content; const char* error; };
    const Case cases[] = {
        { folder.getChildFile ("missing.xml"), nullptr, "Config file doesn't exits." },
        { folder, nullptr, "Config file doesn't exits." },
        { folder.getChildFile ("broken.xml"), "<Preferences><versionInfo", "Failed to parse config file." },
        { folder.getChildFile ("hanging.xml"), "<Preferences><??>e", "Failed to parse config file." },
        { folder.getChildFile ("plain.xml"), "<Preferences><other/></Preferences>", "Failed to get versionInfo." },
    };

    folder.createDirectory();

    for (const auto& c : cases)
    {
        if (c.content != nullptr)
            c.file.replaceWithText (c.content);

        zentrova::test::LogCapture log;
        EXPECT_EQ (Resolume::load (c.file, processes).second, c.error) << c.file.getFileName();

        // A file that does not parse is the host's to mend: it stays, and the log says which and why.
        const auto parseFailed = juce::String (c.error) == "Failed to parse config file.";
        EXPECT_EQ (log.text().find ((c.file.getFullPathName() + " could not be read (").toStdString()) != std::string::npos,
                   parseFailed) << log.text();

        if (parseFailed)
            EXPECT_EQ (bytesOf (c.file), c.content);
    }
}

TEST_F (HostModel, VersionInfoTagIsFoundIgnoringCase)
{
    const auto host = load ("Resolume Arena", "<Preferences><VERSIONINFO majorVersion=\"6\"/></Preferences>");
    EXPECT_EQ (host->getDeploymentTarget(), "resolume6_win64");
}

TEST_F (HostModel, RunningTestLooksForTheHostsProcessName)
{
    struct Case { const char* folder; const char* running; bool expected; const char* searched; };
    const Case cases[] = {
        { "Resolume Arena 6", "Arena.exe", true, "Arena" },
        { "Resolume Arena", "Avenue.exe", false, "Arena" },
        { "Resolume Avenue 6", "Avenue.exe", true, "Avenue" },
        { "Resolume Avenue", "", false, "Avenue" },
    };

    for (const auto& c : cases)
    {
        processes->running = juce::StringArray (c.running);
        processes->searches.clear();
        EXPECT_EQ (load (c.folder, hostConfigXml (7))->isRunning(), c.expected) << c.folder;
        EXPECT_EQ (processes->searches, juce::StringArray (c.searched));
    }
}

TEST_F (HostModel, ConfigureCreatesTheMissingElementsOnce)
{
    const auto host = load ("Resolume Arena", hostConfigXml (7));
    const auto folder = getPluginFolder (host->getDeploymentTarget());

    EXPECT_FALSE (host->isConfigured());
    ASSERT_EQ (host->configure (folder), "");
    EXPECT_TRUE (host->isConfigured());

    const auto expected = written ("<Preferences>"
                                   "<versionInfo name=\"Arena\" majorVersion=\"7\" minorVersion=\"2\" microVersion=\"1\" revision=\"9\"/>"
                                   "<Application name=\"Application\"><Param name=\"Theme\" value=\"dark\"/></Application>"
                                   "<VideoEngine name=\"VideoEngine\"><Params name=\"Params\">"
                                   "<ParamStrings name=\"PluginDirectories\"><Value value=\"" + folder.getFullPathName() + "\"/></ParamStrings>"
                                   "</Params></VideoEngine></Preferences>");
    EXPECT_EQ (bytesOf (host->getConfigFile()), expected);
    EXPECT_TRUE (expected.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preferences>\r\n"));

    ASSERT_EQ (host->configure (folder), "");
    EXPECT_EQ (bytesOf (host->getConfigFile()), expected);
}

TEST_F (HostModel, ConfigureAppendsToTheListOfAnyTag)
{
    const auto xml = "<Preferences><versionInfo majorVersion=\"7\"/><videoengine><PARAMS>"
                     "<Directories name=\"PluginDirectories\"><Value value=\"/opt/ffgl\"/></Directories>"
                     "</PARAMS></videoengine></Preferences>";
    const auto host = load ("Resolume Avenue", xml);
    const auto folder = getPluginFolder ("resolume7_win64");

    ASSERT_EQ (host->configure (folder), "");

    const auto edited = juce::parseXML (host->getConfigFile());
    const auto* list = edited->getChildByName ("videoengine")->getChildByName ("PARAMS")->getChildByName ("Directories");
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->getNumChildElements(), 2);
    EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("value"), "/opt/ffgl");
    EXPECT_EQ (list->getChildElement (1)->getStringAttribute ("value"), folder.getFullPathName());
    EXPECT_EQ (edited->getNumChildElements(), 2);
}

TEST_F (HostModel, FolderListedInOtherCaseIsNotAddedAgain)
{
    const auto folder = getPluginFolder ("resolume7_win64");
    const auto xml = "<Preferences><versionInfo majorVersion=\"7\"/><VideoEngine><Params>"
                     "<ParamStrings name=\"PluginDirectories\"><Value value=\"" + folder.getFullPathName().toUpperCase() + "\"/></ParamStrings>"
                     "</Params></VideoEngine></Preferences>";
    const auto host = load ("Resolume Arena", xml);
    const auto before = bytesOf (host->getConfigFile());

    EXPECT_TRUE (host->isConfigured());
    EXPECT_EQ (host->configure (folder), "");
    EXPECT_EQ (bytesOf (host->getConfigFile()), before);
}

TEST_F (HostModel, PreferencesThatNoLongerParseAreNeverOverwritten)
{
    const auto host = load ("Resolume Arena", hostConfigXml (7));
    const auto broken = juce::String ("<Preferences><versionInfo majorVersion=\"7\"/><VideoEngine>");
    host->getConfigFile().replaceWithText (broken, false, false, "\n");

    EXPECT_FALSE (host->isConfigured());
    zentrova::test::LogCapture log;
    EXPECT_EQ (host->configure (getPluginFolder ("resolume7_win64")), "failed to configure folder");
    EXPECT_EQ (bytesOf (host->getConfigFile()), broken);
    EXPECT_FALSE (host->getConfigFile().getSiblingFile ("config.xml.tmp").exists());
    EXPECT_NE (log.text().find ((host->getConfigFile().getFullPathName() + " could not be read (").toStdString()), std::string::npos)
        << log.text();
}

TEST_F (HostModel, EveryCharacterOfAnAddedFolderReadsBackOrAsTheReplacementCharacter)
{
    const auto host = load ("Resolume Arena", hostConfigXml (7));
    const auto chunks = zentrova::test::everyCharacterInChunks();
    juce::Array<juce::File> folders;

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        folders.add (juce::File ("/opt/chars-" + juce::String ((int) i) + "/" + chunks[i]));
        ASSERT_EQ (host->configure (folders.getLast()), "") << "chunk " << i;
    }

    const auto before = bytesOf (host->getConfigFile());
    const auto preferences = XmlReader::parseFile (host->getConfigFile());
    ASSERT_NE (preferences, nullptr);
    const auto* list = preferences->getChildByName ("VideoEngine")->getChildByName ("Params")->getChildByName ("ParamStrings");
    ASSERT_EQ (list->getNumChildElements(), folders.size());

    for (int i = 0; i < folders.size(); ++i)
    {
        const auto expected = zentrova::test::asXmlCarriesIt (folders[i].getFullPathName());
        EXPECT_TRUE (list->getChildElement (i)->getStringAttribute ("value") == expected) << "chunk " << i;

        // Listed as the file holds it, so a second set-up adds it no second time.
        EXPECT_TRUE (host->hasPluginDirectory (folders[i])) << "chunk " << i;
        EXPECT_EQ (host->configure (folders[i]), "");
    }

    EXPECT_EQ (bytesOf (host->getConfigFile()), before);
}

TEST_F (HostModel, BundleIsCompatibleOnlyWithTheSameTarget)
{
    const auto host = load ("Resolume Arena", hostConfigXml (7));
    auto plugin = std::make_shared<Plugin> ("101");

    EXPECT_TRUE (host->isCompatible (plugin->getOrCreateBundle ("resolume7_win64", { 1 })));
    EXPECT_FALSE (host->isCompatible (plugin->getOrCreateBundle ("resolume6_win64", { 1 })));
    EXPECT_FALSE (host->isCompatible (plugin->getOrCreateBundle ("Resolume7_win64", { 1 })));
    EXPECT_FALSE (host->isCompatible (plugin->getOrCreateBundle ("", { 1 })));
}
