#include "platform/WebViewHelper.h"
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
        juce::DeletedAtShutdown::deleteAll();
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

/** Every file the program touches lies inside a HOME of the test binary's own. */
juce::File makeTemporaryHome()
{
    char pattern[] = "/tmp/zentrova-test-home-XXXXXX";
    const char* made = mkdtemp (pattern);

    if (made == nullptr)
        std::abort();

    setenv ("HOME", made, 1);
    setenv ("XDG_CONFIG_HOME", (juce::String (made) + "/.config").toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", (juce::String (made) + "/.local/share").toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", (juce::String (made) + "/.cache").toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    return juce::File (made);
}
}

int main (int argc, char** argv)
{
    // A web view in a test starts this binary again as its helper.
    if (WebViewHelper::isHelperStart (argc, argv))
        WebViewHelper::runAndExit (argc, argv);

    const auto home = makeTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const auto result = RUN_ALL_TESTS();

    // The standard library removes sockets too (a keyring test's silent bus, the desktop's
    // accessibility bus), which JUCE's folder walk does not see.
    if (std::getenv ("ZENTROVA_KEEP_TEST_HOME") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (home.getFullPathName().toStdString(), ignored);
    }

    return result;
}
