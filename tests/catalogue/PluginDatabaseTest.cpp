#include "catalogue/InstallFolders.h"
#include "catalogue/PluginDatabase.h"
#include "catalogue/PluginManager.h"
#include "service/AppDataFolder.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XmlCharacters.h"

#include <gtest/gtest.h>

using zentrova::test::bytesOf;
using zentrova::test::asXmlCarriesIt;
using zentrova::test::clearInstallState;
using zentrova::test::treeOf;

namespace
{
constexpr const char* header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

void writeRecord (const juce::String& xml)
{
    PluginDatabase::getFile().replaceWithText (xml, false, false, "\n");
}

class LocalDatabase : public ::testing::Test
{
protected:
    void SetUp() override { clearInstallState(); }
    void TearDown() override { clearInstallState(); }

    juce::File data = getAppDataFolder();
    juce::File oldFolder = data.getChildFile ("plugins");
    PluginManager catalogue;
};

juce::String describeInstalled (const PluginManager& catalogue)
{
    juce::StringArray lines;

    for (const auto& plugin : catalogue.getPlugins())
        for (const auto& bundle : plugin->getBundles())
            lines.add (plugin->getId() + " " + plugin->getName() + " " + plugin->getType() + " " + bundle->getScope() + " "
                       + versionToString (bundle->getVersion()) + " "
                       + (bundle->isInstalled() ? bundle->getInstallPath().getFullPathName() : juce::String ("-")));

    return lines.joinIntoString ("\n");
}
}

TEST_F (LocalDatabase, NothingInstalledWritesAnEmptyList)
{
    catalogue.getOrCreatePlugin ("101").first->getOrCreateBundle ("resolume7_win64", { 1 });
    PluginDatabase database (catalogue);

    ASSERT_EQ (database.save(), "");
    EXPECT_EQ (bytesOf (PluginDatabase::getFile()), juce::String (header) + "<easy version=\"0.2\">\r\n  <assets/>\r\n</easy>\r\n");
}

TEST_F (LocalDatabase, OnlyInstalledBundlesAreWrittenInCatalogueOrder)
{
    const auto second = catalogue.getOrCreatePlugin ("202").first;
    const auto first = catalogue.getOrCreatePlugin ("101").first;
    first->getOrCreateBundle ("resolume6_win64", { 1, 0 })->setInstallPath (juce::File ("/opt/a"));
    first->getOrCreateBundle ("resolume7_win64", { 1, 0 });
    second->getOrCreateBundle ("", {})->setInstallPath (juce::File ("/opt/b"));
    PluginDatabase database (catalogue);

    ASSERT_EQ (database.save(), "");
    EXPECT_EQ (bytesOf (PluginDatabase::getFile()),
               juce::String (header) + "<easy version=\"0.2\">\r\n"
                                       "  <assets>\r\n"
                                       "    <asset id=\"202\" name=\"\" type=\"\">\r\n"
                                       "      <bundles>\r\n"
                                       "        <bundle scope=\"\" path=\"/opt/b\" version=\"\"/>\r\n"
                                       "      </bundles>\r\n"
                                       "    </asset>\r\n"
                                       "    <asset id=\"101\" name=\"\" type=\"\">\r\n"
                                       "      <bundles>\r\n"
                                       "        <bundle scope=\"resolume6_win64\" path=\"/opt/a\" version=\"1.0\"/>\r\n"
                                       "      </bundles>\r\n"
                                       "    </asset>\r\n"
                                       "  </assets>\r\n"
                                       "</easy>\r\n");
}

TEST_F (LocalDatabase, LoadRestoresAssetsAndTheirInstalledBundles)
{
    writeRecord ("<anything version=\"5\"><ASSETS>"
                 "<asset id=\"101\" name=\"Kaleido Bloom\" type=\"plugin_effect\"><Bundles>"
                 "<bundle scope=\"resolume7_win64\" path=\"/gone/Bloom\" version=\"2.1\"/>"
                 "<b scope=\"resolume6_win64\" path=\"/gone/Bloom6\" version=\"2.1-beta\"/>"
                 "<bundle scope=\"resolume6_win64\" path=\"relative/Bloom\" version=\"1.0\"/>"
                 "</Bundles></asset>"
                 "<item id=\"\" name=\"nameless\"/>"
                 "<item id=\"102\"/>"
                 "</ASSETS></anything>");
    PluginDatabase database (catalogue);

    EXPECT_FALSE (database.needsMigration());
    EXPECT_EQ (database.getStoredVersion(), Version ({ 0, 2 }));
    ASSERT_EQ (database.load(), "");
    EXPECT_EQ (describeInstalled (catalogue), "101 Kaleido Bloom plugin_effect resolume7_win64 2.1 /gone/Bloom\n"
                                              "101 Kaleido Bloom plugin_effect resolume6_win64  /gone/Bloom6\n"
                                              "101 Kaleido Bloom plugin_effect resolume6_win64 1.0 -");
    ASSERT_NE (catalogue.findPlugin ("102"), nullptr);
    EXPECT_EQ (catalogue.getPlugins().size(), 2);
}

TEST_F (LocalDatabase, MissingOrEmptyRecordsLoadNothing)
{
    struct Case { const char* content; Version stored; const char* loadResult; };
    const Case cases[] = {
        { nullptr, { 0, 0 }, "failed to parse file" },
        { "<easy version=\"0.2\"/>", { 0, 2 }, "" },
        { "<easy version=\"0.2\"><other/></easy>", { 0, 2 }, "" },
    };

    for (const auto& c : cases)
    {
        PluginDatabase::getFile().deleteFile();

        if (c.content != nullptr)
            writeRecord (c.content);

        PluginDatabase database (catalogue);
        EXPECT_EQ (database.getStoredVersion(), c.stored);
        EXPECT_FALSE (database.needsMigration());
        EXPECT_EQ (database.load(), c.loadResult);
        EXPECT_TRUE (catalogue.getPlugins().isEmpty());
    }
}

TEST_F (LocalDatabase, UnreadableRecordIsKeptAsideRatherThanOverwrittenAndTheLogSaysWhy)
{
    // The second record used to hang the reader for good; the third is what the framework wrote for
    // a name with a control character in it.
    const std::pair<const char*, const char*> cases[] = {
        { "<easy version=\"0.2\"><assets><asset id=\"101\"", "unclosed token at line 1" },
        { "<easy version=\"0.2\"><??>e", "at line 1" },
        { "<easy version=\"0.2\"><assets><asset id=\"1\" name=\"a&#1;\"/></assets></easy>",
          "reference to invalid character number at line 1" },
    };

    // One after another, each is kept beside the ones kept before it: plugins.xml.unreadable for the
    // first, then plugins.xml.unreadable-2 and so on.
    const auto keptAs = [&] (size_t index)
    {
        return data.getChildFile ("plugins.xml.unreadable" + (index == 0 ? juce::String() : "-" + juce::String ((int) index + 1)));
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& [broken, reason] = cases[i];
        writeRecord (broken);
        zentrova::test::LogCapture log;
        PluginDatabase database (catalogue);

        EXPECT_EQ (database.getStoredVersion(), Version ({ 0, 0 }));
        EXPECT_FALSE (database.needsMigration());
        ASSERT_EQ (database.save(), "");
        EXPECT_TRUE (juce::parseXML (PluginDatabase::getFile()) != nullptr);

        for (size_t j = 0; j <= i; ++j)
            EXPECT_EQ (bytesOf (keptAs (j)), cases[j].first) << keptAs (j).getFileName();

        const auto file = PluginDatabase::getFile().getFullPathName();
        EXPECT_NE (log.text().find ((file + " could not be read (").toStdString()), std::string::npos) << log.text();
        EXPECT_NE (log.text().find (reason), std::string::npos) << log.text();
        EXPECT_NE (log.text().find (("kept as " + keptAs (i).getFullPathName()).toStdString()), std::string::npos) << log.text();
    }
}

TEST_F (LocalDatabase, EveryCharacterOfNameTypeAndScopeReadsBackOrAsTheReplacementCharacter)
{
    const auto chunks = zentrova::test::everyCharacterInChunks();

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const auto plugin = catalogue.getOrCreatePlugin ("asset-" + juce::String ((int) i)).first;
        plugin->setRecordedIdentity (chunks[i], chunks[i]);
        plugin->getOrCreateBundle (chunks[i], { 1, 0 })->setInstallPath (juce::File ("/opt/bundle-" + juce::String ((int) i)));
    }

    PluginDatabase database (catalogue);
    ASSERT_EQ (database.save(), "");

    PluginManager restarted;
    PluginDatabase again (restarted);
    EXPECT_FALSE (data.getChildFile ("plugins.xml.unreadable").exists());
    ASSERT_EQ (again.load(), "");
    ASSERT_EQ ((size_t) restarted.getPlugins().size(), chunks.size());

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const auto plugin = restarted.findPlugin ("asset-" + juce::String ((int) i));
        ASSERT_NE (plugin, nullptr);
        const auto expected = asXmlCarriesIt (chunks[i]);
        EXPECT_TRUE (plugin->getName() == expected) << "name of chunk " << i;
        EXPECT_TRUE (plugin->getType() == expected) << "type of chunk " << i;
        ASSERT_EQ (plugin->getBundles().size(), 1);
        EXPECT_TRUE (plugin->getBundles()[0]->getScope() == expected) << "scope of chunk " << i;
        EXPECT_EQ (plugin->getBundles()[0]->getInstallPath(), juce::File ("/opt/bundle-" + juce::String ((int) i)));
    }
}

class Migration : public LocalDatabase
{
protected:
    void SetUp() override
    {
        LocalDatabase::SetUp();
        oldFolder.getChildFile ("Bloom/Bloom.dll").create();
        oldFolder.getChildFile ("Bloom/Bloom.dll").replaceWithText ("bloom");
        oldFolder.getChildFile ("Rain.dll").replaceWithText ("rain");
    }

    void writeOldRecord (const juce::String& extraEntries = {})
    {
        writeRecord ("<plugins>"
                     "<plugin id=\"101\" name=\"Kaleido Bloom\" version=\"2.0\" path=\"" + oldFolder.getChildFile ("Bloom").getFullPathName() + "\"/>"
                     "<plugin id=\"103\" name=\"Neon Rain\" version=\"1.1\" path=\"" + oldFolder.getChildFile ("Rain.dll").getFullPathName() + "\"/>"
                     "<plugin id=\"104\" name=\"Gone\" version=\"1.0\" path=\"" + oldFolder.getChildFile ("Gone.dll").getFullPathName() + "\"/>"
                     + extraEntries + "</plugins>");
    }

    juce::File scope = getPluginFolder ("resolume6_win64");
};

TEST_F (Migration, CopiesEveryPlugInThenDropsTheOldFolder)
{
    writeOldRecord();
    PluginDatabase database (catalogue);
    ASSERT_TRUE (database.needsMigration());
    EXPECT_EQ (database.getStoredVersion(), Version ({ 0, 1 }));

    ASSERT_EQ (database.migrate(), "");

    EXPECT_FALSE (database.needsMigration());
    EXPECT_FALSE (oldFolder.exists());
    EXPECT_EQ (treeOf (scope), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll", "Rain.dll" }));
    EXPECT_EQ (describeInstalled (catalogue),
               "101 Kaleido Bloom  resolume6_win64 2.0 " + scope.getChildFile ("Bloom").getFullPathName() + "\n"
               "103 Neon Rain  resolume6_win64 1.1 " + scope.getChildFile ("Rain.dll").getFullPathName());
    EXPECT_EQ (catalogue.findPlugin ("104"), nullptr);

    PluginManager restarted;
    PluginDatabase again (restarted);
    EXPECT_FALSE (again.needsMigration());
    ASSERT_EQ (again.load(), "");
    EXPECT_EQ (describeInstalled (restarted), describeInstalled (catalogue));
}

TEST_F (Migration, OneFailedCopyKeepsTheOldFolderAndItsPath)
{
    const auto linked = oldFolder.getChildFile ("Linked");
    linked.getChildFile ("Linked.dll").create();
    juce::File::createSymbolicLink (linked.getChildFile ("outside"), getAppDataFolder().getParentDirectory().getFullPathName(), true);
    writeOldRecord ("<plugin id=\"105\" name=\"Linked\" version=\"1.0\" path=\"" + linked.getFullPathName() + "\"/>");
    PluginDatabase database (catalogue);

    ASSERT_EQ (database.migrate(), "");

    EXPECT_TRUE (oldFolder.getChildFile ("Bloom/Bloom.dll").existsAsFile());
    EXPECT_TRUE (linked.getChildFile ("Linked.dll").existsAsFile());
    EXPECT_EQ (treeOf (scope), juce::StringArray ({ "Bloom", "Bloom/Bloom.dll", "Rain.dll" }));
    EXPECT_EQ (catalogue.findPlugin ("105")->getBundles()[0]->getInstallPath(), linked);
    EXPECT_TRUE (bytesOf (PluginDatabase::getFile()).contains ("path=\"" + linked.getFullPathName() + "\""));
}

TEST_F (Migration, AnEntryTheRecordCannotHoldIsSkippedAndEveryMigratedBundleLoadsAgain)
{
    const auto home = zentrova::test::getTestHome();
    const auto outside = home.getChildFile ("old/Folder");
    outside.getChildFile ("Folder.dll").create();
    const auto bloom = oldFolder.getChildFile ("Bloom").getFullPathName();

    struct Case
    {
        const char* why;
        juce::String entries;
        juce::StringArray migrated;
    };

    const Case cases[] = {
        { "an id attribute of another case",
          "<plugin iD=\"101\" name=\"Bloom\" version=\"2.0\" path=\"" + outside.getFullPathName() + "\"/>", {} },
        { "an empty id",
          "<plugin id=\"\" name=\"Nameless\" version=\"1.0\" path=\"" + outside.getFullPathName() + "\"/>"
          "<plugin id=\"101\" name=\"Kaleido Bloom\" version=\"2.0\" path=\"" + bloom + "\"/>",
          { "Bloom", "Bloom/Bloom.dll" } },
        { "the same id and version again",
          "<plugin id=\"101\" name=\"Kaleido Bloom\" version=\"2.0\" path=\"" + bloom + "\"/>"
          "<plugin id=\"101\" name=\"Bloom Again\" version=\"2.0\" path=\"" + outside.getFullPathName() + "\"/>",
          { "Bloom", "Bloom/Bloom.dll" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        scope.deleteRecursively();
        PluginManager migrating;
        writeRecord ("<plugins>" + c.entries + "</plugins>");
        PluginDatabase database (migrating);
        zentrova::test::LogCapture log;

        ASSERT_EQ (database.migrate(), "");

        EXPECT_EQ (treeOf (scope), c.migrated);
        EXPECT_TRUE (outside.getChildFile ("Folder.dll").existsAsFile());
        EXPECT_TRUE (oldFolder.getChildFile ("Bloom/Bloom.dll").existsAsFile());
        EXPECT_NE (log.text().find ("skipped "), std::string::npos) << log.text();
        EXPECT_NE (log.text().find ("kept plugin directory"), std::string::npos) << log.text();

        PluginManager restarted;
        PluginDatabase again (restarted);
        ASSERT_EQ (again.load(), "");
        EXPECT_EQ (describeInstalled (restarted), describeInstalled (migrating));
    }
}

TEST_F (Migration, UnconvertedRecordIsNeverOverwritten)
{
    writeOldRecord();
    const auto before = bytesOf (PluginDatabase::getFile());
    PluginDatabase database (catalogue);
    catalogue.getOrCreatePlugin ("101").first->getOrCreateBundle ("resolume7_win64", { 1 })->setInstallPath (juce::File ("/opt/a"));

    EXPECT_EQ (database.save(), "needs migration");
    database.installFinished (catalogue.findPlugin ("101"), nullptr, {});
    EXPECT_EQ (bytesOf (PluginDatabase::getFile()), before);

    PluginDatabase::getFile().deleteFile();
    EXPECT_EQ (database.migrate(), "file doesn't exist");
    EXPECT_TRUE (database.needsMigration());
    EXPECT_TRUE (oldFolder.exists());
}
