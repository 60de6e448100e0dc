#include "platform/WebViewHelper.h"
#include "service/RequestPool.h"
#include "tests/support/FrameworkAssertionWatch.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
/** Holds the JUCE message loop for the whole test binary. */
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override
    {
        zentrova::test::pumpMessages();
        // As the program's shutdown does: the workers end while the framework still runs.
        RequestPool::releaseInstance();
        juce::DeletedAtShutdown::deleteAll();
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
}

int main (int argc, char** argv)
{
    // A web view in a test starts this binary again as its helper.
    if (WebViewHelper::isHelperStart (argc, argv))
        WebViewHelper::runAndExit (argc, argv);

    const auto home = zentrova::test::makeTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    auto assertions = std::make_unique<zentrova::test::FrameworkAssertionWatch>();
    const auto result = RUN_ALL_TESTS();
    assertions.reset();

    // The standard library removes sockets too (a keyring test's silent bus, the desktop's
    // accessibility bus), which JUCE's folder walk does not see.
    if (std::getenv ("ZENTROVA_KEEP_TEST_HOME") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (home.getFullPathName().toStdString(), ignored);
    }

    return result;
}
