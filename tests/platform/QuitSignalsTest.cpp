/*
 * Checks that a QuitSignals object turns SIGTERM and SIGINT into calls of its callback on the
 * message thread, and that the SIGTERM handler set before it is back once it goes.
 */
#include "platform/QuitSignals.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>

using zentrova::test::waitUntil;

TEST (QuitSignals, TermAndIntQuitOnTheMessageThreadAndTheOldHandlersComeBack)
{
    // Records the prior handler, compared after the inner scope destroys the object.
    struct sigaction before {};
    ::sigaction (SIGTERM, nullptr, &before);

    {
        int quits = 0;
        bool onMessageThread = true;
        QuitSignals signals ([&]
                             {
                                 onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
                                 ++quits;
                             });

        ::raise (SIGTERM);
        ASSERT_TRUE (waitUntil ([&] { return quits == 1; }));
        ::raise (SIGINT);
        // Each signal is waited for before the next, so a count of 2 shows both reached the
        // callback.
        ASSERT_TRUE (waitUntil ([&] { return quits == 2; }));
        EXPECT_TRUE (onMessageThread);
    }

    struct sigaction after {};
    ::sigaction (SIGTERM, nullptr, &after);
    EXPECT_EQ (after.sa_handler, before.sa_handler);
}
