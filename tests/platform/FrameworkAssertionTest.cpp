#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace
{
constexpr const char* reportFolderVariable = "ZENTROVA_ASSERTION_REPORTS";
constexpr const char* suppressionsVariable = "ZENTROVA_ASSERTION_SUPPRESSIONS";
constexpr const char* thisFile = "FrameworkAssertionTest.cpp";

// A report names the line of the assertion: the next one.
constexpr int assertionLine = __LINE__ + 1;
void failAnAssertion() { jassertfalse; }

// A report of it names the line of the call: the next one.
constexpr int callerLine = __LINE__ + 1;
void failAnAssertionFromTheCaller() { failAnAssertion(); }

juce::String placeOfTheAssertion()
{
    return juce::String (thisFile) + ":" + juce::String (assertionLine);
}

/** A folder of its own for the reports, so that the assertions this test fails on purpose never
    reach the run's own folder, and no list of the framework's faults unless the test writes one. */
class FrameworkAssertionLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
       #if ! JUCE_LOG_ASSERTIONS
        GTEST_SKIP() << "this build compiles the framework's assertions out (ZENTROVA_FRAMEWORK_ASSERTIONS)";
       #endif
    }

    juce::Array<juce::File> reports() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "assertions.*");
    }

    const juce::File folder = zentrova::test::makeTempFolder ("assertions");
    const zentrova::test::ScopedVariable reportFolder { reportFolderVariable, folder.getFullPathName().toStdString() };
    const zentrova::test::ScopedVariable suppressions { suppressionsVariable, std::string() };
};
}

TEST (FrameworkAssertionWatch, TheFrameworksLineOfAFailedAssertionFailsTheRunningTest)
{
    EXPECT_NONFATAL_FAILURE (std::cerr << "JUCE Assertion failure in juce_Component.cpp:1" << std::endl,
                             "juce_Component.cpp:1");
}

TEST_F (FrameworkAssertionLogTest, AFailedAssertionFailsTheRunningTestAndIsReportedInTheProcesssOwnFile)
{
    EXPECT_NONFATAL_FAILURE (failAnAssertion(), thisFile);

    const auto found = reports();
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0].getFileName(), "assertions." + juce::String (::getpid()));
    EXPECT_TRUE (found[0].loadFileAsString().startsWith ("JUCE Assertion failure in " + placeOfTheAssertion() + "\n"));
}

TEST_F (FrameworkAssertionLogTest, AFailedAssertionOfAStartedProgramIsReportedInAFileOfItsOwn)
{
    // A process of its own, as the program or the demo store that a test starts.
    EXPECT_EXIT ({ failAnAssertion(); std::_Exit (EXIT_SUCCESS); },
                 ::testing::ExitedWithCode (EXIT_SUCCESS),
                 thisFile);

    const auto found = reports();
    ASSERT_EQ (found.size(), 1);
    EXPECT_NE (found[0].getFileName(), "assertions." + juce::String (::getpid()));
    EXPECT_TRUE (found[0].loadFileAsString().contains (placeOfTheAssertion()));
}

TEST_F (FrameworkAssertionLogTest, AListedAssertionIsAFaultOfTheFrameworkAndReportedNowhere)
{
    const auto list = folder.getSiblingFile ("suppressions-" + folder.getFileName());
    ASSERT_TRUE (list.replaceWithText ("# the framework's own fault\n" + placeOfTheAssertion() + "\n"));
    // The fixture puts the run's own list back.
    setenv (suppressionsVariable, list.getFullPathName().toRawUTF8(), 1);

    failAnAssertion();

    EXPECT_TRUE (reports().isEmpty());
}

TEST_F (FrameworkAssertionLogTest, AnAssertionListedForOneCallerIsReportedNowhereFromItAndAsUsualFromAnyOther)
{
    const auto list = folder.getSiblingFile ("suppressions-" + folder.getFileName());
    ASSERT_TRUE (list.replaceWithText (placeOfTheAssertion() + " via " + thisFile + ":" + juce::String (callerLine) + "\n"));
    setenv (suppressionsVariable, list.getFullPathName().toRawUTF8(), 1);

    failAnAssertionFromTheCaller();
    EXPECT_TRUE (reports().isEmpty()) << "the listed caller's assertion was reported";

    EXPECT_NONFATAL_FAILURE (failAnAssertion(), thisFile);
    EXPECT_EQ (reports().size(), 1) << "an assertion of another caller was not reported";
}
