/*
 * Tests how start-up picks an active host, how installed hosts get configured, and how the stop
 * dialog and configure panel wait for a running host to close. Each test writes small preference
 * files under the Documents folder so that a fresh ApplicationManager finds hosts when it scans.
 * FakeProcesses decides which hosts count as running. SetUp clears those folders and the stored
 * active-host setting, then adds a ring-buffer sink to the default spdlog logger so tests can
 * check log lines. TearDown removes the sink, hides the shared dialog and drops the manager before
 * it deletes the folders again.
 */
#include "catalogue/ApplicationManager.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/Resolume.h"
#include "platform/SpecialFolders.h"
#include "service/Settings.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ConfigureView.h"
#include "ui/HostSetup.h"
#include "ui/StopDialog.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <set>

namespace
{
using zentrova::test::waitUntil;

/** The process table as a test wants it. */
class FakeProcesses : public ProcessFinder
{
public:
    // Matches each name in running by substring, ignoring case, so "Arena" finds "Arena.exe". An
    // empty query matches as soon as the list holds any name.
    bool isProcessRunning (const juce::String& nameContains) const override
    {
        for (const auto& name : running)
            if (nameContains.isEmpty() || name.containsIgnoreCase (nameContains))
                return true;

        return false;
    }

    // Tests add and clear names here after the manager and dialogs already exist, and later
    // expectations rely on the next check seeing the change.
    juce::StringArray running;
};

// One host install as a scan should find it: the folder name under Documents and the major version
// written into its config.
struct HostFile
{
    const char* folder;   // in Documents
    int majorVersion;
};

// These are the only folders clearHostFolders deletes, so any new HostFile used by a test has to
// be added to that list too.
const HostFile arena7 { "Resolume Arena", 7 };
const HostFile avenue6 { "Resolume Avenue 6", 6 };
const HostFile arena6 { "Resolume Arena 6", 6 };

class HostSetupTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        clearHostFolders();
        Settings::getInstance()->getProperties()->removeValue (Settings::activeApplicationKey);

        // Keeps the last 100 formatted lines. The pattern gives the level and then the message,
        // which is the form tests compare against, such as "info app: configured arena".
        log = std::make_shared<spdlog::sinks::ringbuffer_sink_mt> (100);
        log->set_pattern ("%l %v");
        spdlog::default_logger()->sinks().push_back (log);
    }

    void TearDown() override
    {
        auto& sinks = spdlog::default_logger()->sinks();
        // Removes only this test's sink, so the default logger stops writing into the buffer of a
        // finished test.
        sinks.erase (std::remove (sinks.begin(), sinks.end(), log), sinks.end());

        // The dialog is a shared instance that outlives each test, so it is hidden here to keep a
        // visible dialog from carrying into the next test.
        if (auto* dialog = StopDialog::getInstance())
            dialog->getView().setVisible (false);

        manager.reset();
        clearHostFolders();
        LookAndFeelTest::TearDown();
    }

    static void clearHostFolders()
    {
        for (const auto& host : { arena7, avenue6, arena6 })
            SpecialFolders::getDocumentsFolder().getChildFile (host.folder).deleteRecursively();
    }

    static void writeHost (const HostFile& host)
    {
        // Writes Documents/<folder>/Preferences/config.xml with a versionInfo element. Its name is
        // the folder and its majorVersion comes from the HostFile, while the other version fields
        // are fixed. The Preferences folder is created first so the write has a place to go.
        const auto file = SpecialFolders::getDocumentsFolder().getChildFile (host.folder).getChildFile ("Preferences/config.xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\"?>\n<config><versionInfo name=\"" + juce::String (host.folder)
                              + "\" majorVersion=\"" + juce::String (host.majorVersion)
                              + "\" minorVersion=\"2\" microVersion=\"0\" revision=\"1\"/></config>\n");
    }

    void scan (std::initializer_list<HostFile> hosts)
    {
        for (const auto& host : hosts)
            writeHost (host);

        // Built only after the files are written, so that its scan sees them.
        manager = std::make_unique<ApplicationManager> (processes, nullptr, nullptr);
        manager->scan();
    }

    std::shared_ptr<Resolume> host (const juce::String& name) const
    {
        // Gives null when the name is unknown or the application is not of the type being cast to.
        return std::dynamic_pointer_cast<Resolume> (manager->getApplication (name));
    }

    juce::StringArray logLines() const
    {
        juce::StringArray lines;
        // Each buffered line still ends with a line break, so it is trimmed to let contains match
        // whole lines.
        for (const auto& line : log->last_formatted())
            lines.add (juce::String (line).trimEnd());
        return lines;
    }

    StopDialog::View& dialog() { return StopDialog::getInstance()->getView(); }

    std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
    std::unique_ptr<ApplicationManager> manager;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log;
};

// The expected names show arena ranked over avenue6 and version 7 ranked over version 6, whatever
// order the folders are written in. With nothing installed the active name is empty.
TEST_F (HostSetupTest, StartUpChoosesTheActiveHost)
{
    struct Case
    {
        std::vector<HostFile> hosts;
        const char* expected;
    };

    const std::vector<Case> cases {
        { {}, "" },
        { { avenue6 }, "avenue6" },
        { { arena6, avenue6 }, "arena6" },
        { { arena7, avenue6 }, "arena" },
        { { avenue6, arena6, arena7 }, "arena" },
    };

    for (const auto& c : cases)
    {
        // Reset inside the loop as well as in SetUp, because every case shares one fixture and
        // would otherwise see the folders and stored choice left by the previous case.
        clearHostFolders();
        Settings::getInstance()->getProperties()->removeValue (Settings::activeApplicationKey);
        for (const auto& h : c.hosts)
            writeHost (h);

        manager = std::make_unique<ApplicationManager> (processes, nullptr, nullptr);
        manager->scan();
        chooseActiveApplication (*manager);
        // The streamed host count shows which case failed.
        EXPECT_EQ (manager->getActiveName(), c.expected) << c.hosts.size();
    }
}

TEST_F (HostSetupTest, AStoredActiveHostIsKept)
{
    scan ({ avenue6, arena7 });
    // A stored avenue6 has to survive even though the ranking alone would pick arena.
    manager->setActiveApplication (manager->getApplication ("avenue6"));
    chooseActiveApplication (*manager);
    EXPECT_EQ (manager->getActiveName(), "avenue6");
}

TEST_F (HostSetupTest, AnIdleHostIsConfiguredAtOnce)
{
    scan ({ arena7 });
    ASSERT_FALSE (host ("arena")->isConfigured());

    configureHosts (*manager);

    EXPECT_TRUE (host ("arena")->isConfigured());
    EXPECT_EQ (host ("arena")->getDeploymentTarget(), "resolume7_win64");
    EXPECT_TRUE (host ("arena")->hasPluginDirectory (getPluginFolder ("resolume7_win64")));
    EXPECT_FALSE (dialog().isVisible());
    EXPECT_TRUE (logLines().contains ("info app: configured arena"));
}

TEST_F (HostSetupTest, ConfiguredHostsAreSkippedWithoutALogLine)
{
    scan ({ arena7 });
    configureHosts (*manager);
    // Counted after the first pass. The second pass, with the host now running, must add no line
    // and show no dialog.
    const auto linesBefore = logLines().size();
    processes->running.add ("Arena");

    configureHosts (*manager);

    EXPECT_EQ (logLines().size(), linesBefore);
    EXPECT_FALSE (dialog().isVisible());
}

TEST_F (HostSetupTest, ARunningHostShowsTheDialogAndClosingItConfiguresIt)
{
    scan ({ arena7, avenue6 });
    // Only arena is expected to count as running, so avenue6 gets configured at once while arena
    // waits behind the dialog.
    processes->running.add ("Arena");

    configureHosts (*manager);

    EXPECT_TRUE (host ("avenue6")->isConfigured()) << "the idle host at once";
    EXPECT_FALSE (host ("arena")->isConfigured());
    ASSERT_TRUE (dialog().isVisible());
    EXPECT_EQ (dialog().getState(), StopDialog::waiting);
    EXPECT_EQ (dialog().getOptions().title, "Setup");
    EXPECT_EQ (dialog().getOptions().message, "Please close Resolume in order to proceed");
    EXPECT_EQ (dialog().getOptions().doneText, "Thanks! That was quick.");
    EXPECT_FALSE (dialog().getButton().isVisible()) << "no Not Now here";

    // With the list cleared, the dialog's own polling has to notice the stop; waitUntil spins
    // until the state flips.
    processes->running.clear();
    ASSERT_TRUE (waitUntil ([&] { return dialog().getState() == StopDialog::stopped; }));
    EXPECT_TRUE (dialog().getButton().isVisible());
    EXPECT_EQ (dialog().getButton().getButtonText(), "Ok");
    // Reaching stopped is not enough to configure; the Ok click does that.
    EXPECT_FALSE (host ("arena")->isConfigured()) << "only when the user confirms";

    dialog().getButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return ! dialog().isVisible(); }));
    EXPECT_TRUE (host ("arena")->isConfigured());
    EXPECT_TRUE (logLines().contains ("info app: configured arena"));
}

TEST_F (HostSetupTest, ARunningHostIsNeverConfigured)
{
    scan ({ arena7 });
    // With the process listed, the direct call returns the reason string and logs it at error
    // level instead of configuring.
    processes->running.add ("Arena.exe");

    EXPECT_EQ (configureHost (*host ("arena")), "resolume running");
    EXPECT_FALSE (host ("arena")->isConfigured());
    EXPECT_TRUE (logLines().contains ("error app: failed to configure arena resolume running"));
}

TEST_F (HostSetupTest, TheDialogShowsTheRightButtonEachTimeItIsShownAgain)
{
    scan ({ arena7 });
    processes->running.add ("Arena");
    int continued = 0;

    StopDialog::Options withNotNow;
    withNotNow.title = "Uninstall";
    withNotNow.message = "Please close Resolume in\norder to uninstall Glitch";
    withNotNow.doneText = "Uninstalled Glitch";
    withNotNow.showNotNow = true;
    // Only the single application field is set, not the list, and the next expectation checks that
    // show moved it into applications.
    withNotNow.application = manager->getApplication ("arena");
    StopDialog::getInstance()->show (withNotNow, [&] { ++continued; });

    EXPECT_EQ (dialog().getOptions().applications.size(), 1u) << "the application joins the list";
    EXPECT_TRUE (dialog().getButton().isVisible());
    EXPECT_EQ (dialog().getButton().getButtonText(), "Not Now");

    dialog().getButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return ! dialog().isVisible(); }));
    // Not Now closes the dialog without running the continuation.
    EXPECT_EQ (continued, 0) << "Not Now runs nothing";

    StopDialog::Options withoutNotNow;
    withoutNotNow.applications.push_back (manager->getApplication ("arena"));
    // Default options leave showNotNow off, which hides the button. The done text that follows is
    // expected to be "Ready".
    StopDialog::getInstance()->show (withoutNotNow, [&] { ++continued; });
    EXPECT_FALSE (dialog().getButton().isVisible()) << "shown again while waiting: no Not Now this time";

    processes->running.clear();
    // poll is called directly so the state can be checked at once, without waiting.
    dialog().poll();
    ASSERT_EQ (dialog().getState(), StopDialog::stopped);
    EXPECT_EQ (dialog().getOptions().doneText, "Ready");

    // Shown again with Not Now after reaching stopped. A host that starts again then sends it back
    // to waiting, and the Not Now button returns.
    StopDialog::getInstance()->show (withNotNow, [&] { ++continued; });
    processes->running.add ("Arena");
    dialog().poll();
    EXPECT_EQ (dialog().getState(), StopDialog::waiting);
    EXPECT_EQ (dialog().getButton().getButtonText(), "Not Now");
}

TEST_F (HostSetupTest, AHostStartedAgainSendsTheDialogBackToWaiting)
{
    scan ({ arena7 });
    int continued = 0;
    StopDialog::Options options;
    options.applications.push_back (manager->getApplication ("arena"));
    StopDialog::getInstance()->show (options, [&] { ++continued; });
    // No process is listed, so the first poll already reports stopped.
    dialog().poll();
    ASSERT_EQ (dialog().getState(), StopDialog::stopped);

    processes->running.add ("Arena");
    dialog().poll();
    EXPECT_EQ (dialog().getState(), StopDialog::waiting);

    processes->running.clear();
    dialog().poll();
    // The host starts again between the last poll and the click. The click must then return to
    // waiting without running the continuation. The wait's result is not asserted, because the
    // checks below decide the outcome.
    processes->running.add ("Arena");
    dialog().getButton().triggerClick();
    zentrova::test::waitUntil ([&] { return dialog().getState() == StopDialog::waiting; }, 2000);

    EXPECT_EQ (continued, 0) << "a host running again at the click is waited for";
    EXPECT_TRUE (dialog().isVisible());
}

TEST_F (HostSetupTest, AContinuationMayShowTheDialogAgain)
{
    scan ({ arena7 });
    StopDialog::Options options;
    options.applications.push_back (manager->getApplication ("arena"));
    // The continuation shows the dialog again with an empty continuation. After the click the
    // dialog must be visible and waiting, not closed by the end of the first show.
    StopDialog::getInstance()->show (options, [&] { StopDialog::getInstance()->show (options, {}); });
    dialog().poll();

    dialog().getButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return dialog().getState() == StopDialog::waiting; }));
    EXPECT_TRUE (dialog().isVisible());
}

/** Deletes the panel as the main component does when told. */
class PanelOwner : public ConfigureView::Listener
{
public:
    // Deletes the panel from inside its own close callback. closed counts the calls so the test
    // can wait for exactly one.
    void configureViewClosed() override
    {
        panel.reset();
        ++closed;
    }

    std::unique_ptr<ConfigureView> panel;
    int closed = 0;
};

TEST_F (HostSetupTest, ConfigureViewWaitsForTheActiveHostAndClosesThroughItsOwner)
{
    scan ({ arena7 });
    manager->setActiveApplication (manager->getApplication ("arena"));
    processes->running.add ("Arena");

    PanelOwner owner;
    // The owner is both the listener and the holder, so the panel's close path ends with the owner
    // deleting it.
    owner.panel = std::make_unique<ConfigureView> (owner, *manager);
    auto& panel = *owner.panel;

    EXPECT_EQ (panel.getState(), ConfigureView::waiting);
    EXPECT_EQ (panel.getMessage(), "Please close resolume in order to proceed");
    EXPECT_FALSE (panel.getButton().isVisible());

    panel.poll();
    EXPECT_EQ (panel.getState(), ConfigureView::waiting);

    processes->running.clear();
    ASSERT_TRUE (waitUntil ([&] { return panel.getState() == ConfigureView::ready; }));
    EXPECT_EQ (panel.getMessage(), "Ready");
    EXPECT_TRUE (panel.getButton().isVisible());
    EXPECT_EQ (panel.getButton().getButtonText(), "Ok");

    panel.getButton().triggerClick();
    // Closing goes through the owner, which leaves its pointer null.
    ASSERT_TRUE (waitUntil ([&] { return owner.closed == 1; }));
    EXPECT_EQ (owner.panel, nullptr);
}

TEST_F (HostSetupTest, ConfigureViewWithoutAnActiveHostIsReadyAtOnce)
{
    // A scan with no hosts leaves no active host, so one poll is expected to make the panel ready.
    scan ({});
    PanelOwner owner;
    owner.panel = std::make_unique<ConfigureView> (owner, *manager);
    owner.panel->poll();
    EXPECT_EQ (owner.panel->getState(), ConfigureView::ready);
}
}
