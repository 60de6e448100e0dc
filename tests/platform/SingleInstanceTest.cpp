#include "platform/SingleInstance.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using zentrova::test::makeTempFolder;
using zentrova::test::waitUntil;

namespace
{
constexpr const char* instanceName = "instance";

/** Long enough for any wait of these tests to be an event that came, never a deadline that passed. */
constexpr int generousWaitMs = 60000;
/** A start that cannot reach the lock's holder gives up after this; short, as the tests wait for it. */
constexpr int shortStartTimeoutMs = 1000;

juce::File socketOf (const juce::File& folder)
{
    return folder.getChildFile (juce::String (instanceName) + ".sock");
}

sockaddr_un addressOf (const juce::File& socket)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, socket.getFullPathName().toRawUTF8());
    return address;
}

int connectTo (const juce::File& socket)
{
    auto address = addressOf (socket);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    return ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 ? fd : -1;
}

/** Bytes sent on the socket that the other end has not read yet. */
int unreadBytes (int fd)
{
    int count = -1;
    ::ioctl (fd, SIOCOUTQ, &count);
    return count;
}

template <typename Result>
bool isReady (const std::future<Result>& future)
{
    return future.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

/** Another process of the user's that connects, announces the longest message and then sends it a
    byte at a time, more often than any single read waits, for as long as the listener keeps the
    connection. */
class SlowSender
{
public:
    explicit SlowSender (const juce::File& folder)
        : fd (connectTo (socketOf (folder)))
    {
        const auto length = CommandLineListener::maxCommandLineBytes;
        ::send (fd, &length, sizeof (length), MSG_NOSIGNAL);
        sender = std::thread ([this] { dribble(); });
    }

    ~SlowSender()
    {
        stop();
        sender.join();
        ::close (fd);
    }

    /** The listener read the announcement: it is busy with this connection. */
    bool isBeingRead() const { return unreadBytes (fd) == 0; }

    bool wasCutOff() const { return cutOff; }

    void stop()
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopped = true;
        wake.notify_all();
    }

private:
    void dribble()
    {
        std::unique_lock<std::mutex> guard (lock);

        while (! wake.wait_for (guard, dribbleInterval, [this] { return stopped; }))
        {
            const char byte = 'a';

            if (::send (fd, &byte, 1, MSG_NOSIGNAL) != 1)
            {
                cutOff = true;
                return;
            }
        }
    }

    static constexpr std::chrono::milliseconds dribbleInterval { 200 };

    const int fd;
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false;
    std::atomic<bool> cutOff { false };
    std::thread sender;
};

/** The first start in a fresh folder, keeping the command lines of later starts. */
struct RunningInstance
{
    explicit RunningInstance (const juce::String& folderPrefix)
        : folder (makeTempFolder (folderPrefix)),
          instance (std::make_unique<SingleInstance> (folder, instanceName)),
          role (instance->start (""))
    {
        instance->setHandler ([this] (const juce::String& line) { received.add (line); });
    }

    const juce::File folder;
    std::unique_ptr<SingleInstance> instance;
    const SingleInstance::Role role;
    juce::StringArray received;
};

/** A folder whose socket path passes the 107 bytes that a socket address holds. */
juce::File makeLongFolder()
{
    const auto parent = makeTempFolder ("instance-long").getFullPathName() + "/";
    const juce::File folder (parent + juce::String::repeatedString ("f", 200 - parent.length()));
    folder.createDirectory();
    return folder;
}

TEST (SingleInstance, ALaterStartHandsItsCommandLineToTheRunningOne)
{
    for (const auto& folder : { makeTempFolder ("instance"), makeLongFolder() })
    {
        SCOPED_TRACE (folder.getFullPathName());
        juce::StringArray received;

        SingleInstance first (folder, instanceName);
        ASSERT_EQ (first.start ("first"), SingleInstance::Role::primary);
        ASSERT_TRUE (first.isListening()) << first.getListenError();
        first.setHandler ([&] (const juce::String& line) { received.add (line); });

        struct stat status {};
        ASSERT_EQ (::stat (socketOf (folder).getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_mode & (S_IRWXG | S_IRWXO), 0u) << "owner-only";

        for (const auto* line : { "zentrova://assets/glow-fx", "", "ZENTROVA://assets/ünïcode" })
        {
            SingleInstance later (folder, instanceName);
            EXPECT_EQ (later.start (juce::String::fromUTF8 (line)), SingleInstance::Role::handedOver);
        }

        ASSERT_TRUE (waitUntil ([&] { return received.size() == 3; }));
        EXPECT_EQ (received[0], "zentrova://assets/glow-fx");
        EXPECT_EQ (received[1], "");
        EXPECT_EQ (received[2], juce::String::fromUTF8 ("ZENTROVA://assets/ünïcode"));
    }
}

TEST (SingleInstance, ALineReceivedBeforeThereIsAHandlerWaitsForIt)
{
    const auto folder = makeTempFolder ("instance-early");
    SingleInstance first (folder, instanceName);
    ASSERT_EQ (first.start (""), SingleInstance::Role::primary);

    SingleInstance later (folder, instanceName);
    ASSERT_EQ (later.start ("zentrova://assets/early"), SingleInstance::Role::handedOver);

    juce::StringArray received;
    first.setHandler ([&] (const juce::String& line) { received.add (line); });
    ASSERT_TRUE (waitUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "zentrova://assets/early");
}

TEST (SingleInstance, ALineTooLongForOneMessageIsCutAtACharacter)
{
    RunningInstance first ("instance-cut");
    ASSERT_EQ (first.role, SingleInstance::Role::primary);

    // Characters of four bytes after one to three bytes of ASCII: the message's limit falls on
    // each of a character's bytes in turn.
    const auto wide = juce::String::fromUTF8 ("\xf0\x9d\x84\x9e");
    const auto limit = (int) CommandLineListener::maxCommandLineBytes;

    for (int prefix = 0; prefix < 4; ++prefix)
    {
        const auto head = juce::String::repeatedString ("a", prefix);
        const auto line = head + juce::String::repeatedString (wide, limit / 4 + 1);
        SingleInstance later (first.folder, instanceName);
        EXPECT_EQ (later.start (line), SingleInstance::Role::handedOver) << prefix;
        ASSERT_TRUE (waitUntil ([&] { return first.received.size() == prefix + 1; }));
        EXPECT_EQ (first.received[prefix], head + juce::String::repeatedString (wide, (limit - prefix) / 4)) << prefix;
    }
}

TEST (SingleInstance, ASocketLeftByACrashDoesNotStopTheNextStart)
{
    const auto folder = makeTempFolder ("instance-stale");
    const auto stale = socketOf (folder);

    // A bound socket whose process is gone: the file stays, nobody listens.
    auto address = addressOf (stale);
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
    ASSERT_TRUE (stale.exists());

    juce::StringArray received;
    SingleInstance next (folder, instanceName);
    ASSERT_EQ (next.start ("next"), SingleInstance::Role::primary);
    next.setHandler ([&] (const juce::String& line) { received.add (line); });

    SingleInstance later (folder, instanceName);
    EXPECT_EQ (later.start ("later"), SingleInstance::Role::handedOver);
    ASSERT_TRUE (waitUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "later");
}

TEST (SingleInstance, TheNextStartAfterAnOrderlyEndIsPrimaryAgain)
{
    const auto folder = makeTempFolder ("instance-again");

    {
        SingleInstance first (folder, instanceName);
        ASSERT_EQ (first.start (""), SingleInstance::Role::primary);
        first.setHandler ([] (const juce::String&) {});
    }

    EXPECT_FALSE (socketOf (folder).exists());

    SingleInstance second (folder, instanceName);
    EXPECT_EQ (second.start (""), SingleInstance::Role::primary);
}

TEST (SingleInstance, ALineWithInvalidTextIsNotDelivered)
{
    RunningInstance first ("instance-bytes");
    ASSERT_EQ (first.role, SingleInstance::Role::primary);

    for (const auto& bytes : { std::string ("a\xff", 2), std::string ("a\0b", 3), std::string ("\xc3", 1) })
    {
        const int fd = connectTo (socketOf (first.folder));
        ASSERT_GE (fd, 0);
        const auto length = (uint32_t) bytes.size();
        ASSERT_EQ (::send (fd, &length, sizeof (length), MSG_NOSIGNAL), (ssize_t) sizeof (length));
        ASSERT_EQ (::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t) bytes.size());
        char reply = 0;
        EXPECT_EQ (::recv (fd, &reply, 1, 0), 0) << "the instance closes without an answer";
        ::close (fd);
    }

    SingleInstance later (first.folder, instanceName);
    EXPECT_EQ (later.start ("valid"), SingleInstance::Role::handedOver);
    ASSERT_TRUE (waitUntil ([&] { return first.received.size() == 1; }));
    EXPECT_EQ (first.received[0], "valid");
}

TEST (SingleInstance, ASlowSenderHoldsUpNoLaterStartAndIsCutOff)
{
    RunningInstance first ("instance-slow");
    ASSERT_EQ (first.role, SingleInstance::Role::primary);

    SlowSender slow (first.folder);
    ASSERT_TRUE (waitUntil ([&] { return slow.isBeingRead(); }));

    auto later = std::async (std::launch::async, [&]
    {
        return SingleInstance (first.folder, instanceName).start ("zentrova://assets/later");
    });
    const auto handedOver = waitUntil ([&] { return isReady (later) && first.received.size() == 1; }, generousWaitMs);

    // Let a listener that waits on the sender go, so that the start above can end.
    if (! handedOver)
        slow.stop();

    EXPECT_TRUE (handedOver) << "the later start waited for the slow sender";
    EXPECT_EQ (later.get(), SingleInstance::Role::handedOver);
    EXPECT_TRUE (waitUntil ([&] { return slow.wasCutOff(); }, generousWaitMs)) << "the slow sender kept its connection";
}

TEST (SingleInstance, ASlowSenderDoesNotHoldUpTheEnd)
{
    RunningInstance first ("instance-end");
    ASSERT_EQ (first.role, SingleInstance::Role::primary);

    SlowSender slow (first.folder);
    ASSERT_TRUE (waitUntil ([&] { return slow.isBeingRead(); }));

    auto end = std::async (std::launch::async, [&] { first.instance.reset(); });
    const auto ended = waitUntil ([&] { return isReady (end); }, generousWaitMs);

    if (! ended)
        slow.stop();

    EXPECT_TRUE (ended) << "the end waited for the slow sender";
}

/** What holds the lock in a way that a later start cannot reach; let go with the object. */
struct UnreachableHolder
{
    ~UnreachableHolder()
    {
        for (auto fd : descriptors)
            ::close (fd);
    }

    std::unique_ptr<SingleInstance> instance;
    std::vector<int> descriptors;
};

/** An instance of ours that cannot listen, as a folder lies where its socket should be. */
void holdLockWithoutSocket (const juce::File& folder, UnreachableHolder& holder)
{
    ASSERT_TRUE (socketOf (folder).createDirectory());
    holder.instance = std::make_unique<SingleInstance> (folder, instanceName);
    ASSERT_EQ (holder.instance->start (""), SingleInstance::Role::primary);
    EXPECT_FALSE (holder.instance->isListening());
    EXPECT_TRUE (holder.instance->getListenError().isNotEmpty());
}

/** The test itself holds the lock and listens with the given backlog, already filled with
    `waiting` connections, and never accepts one. */
void holdLockAndListenWithoutAccepting (const juce::File& folder, UnreachableHolder& holder, int backlog, int waiting)
{
    const int lockFd = ::open (folder.getChildFile (juce::String (instanceName) + ".lock").getFullPathName().toRawUTF8(),
                               O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    holder.descriptors.push_back (lockFd);
    ASSERT_EQ (::flock (lockFd, LOCK_EX | LOCK_NB), 0);

    auto address = addressOf (socketOf (folder));
    const int listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    holder.descriptors.push_back (listenFd);
    ASSERT_EQ (::bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (listenFd, backlog), 0);

    for (int i = 0; i < waiting; ++i)
    {
        const int fd = connectTo (socketOf (folder));
        ASSERT_GE (fd, 0);
        holder.descriptors.push_back (fd);
    }
}

TEST (SingleInstance, AStartThatCannotReachTheHolderOfTheLockEndsAsUnreachable)
{
    const std::pair<const char*, std::function<void (const juce::File&, UnreachableHolder&)>> cases[] = {
        { "a folder where the socket should be", [] (auto& folder, auto& holder) { holdLockWithoutSocket (folder, holder); } },
        { "a full backlog, where connecting would wait",
          [] (auto& folder, auto& holder) { holdLockAndListenWithoutAccepting (folder, holder, 0, 1); } },
        { "a listener that never answers",
          [] (auto& folder, auto& holder) { holdLockAndListenWithoutAccepting (folder, holder, 1, 0); } },
    };

    for (const auto& [name, makeHolder] : cases)
    {
        SCOPED_TRACE (name);
        const auto folder = makeTempFolder ("instance-unreachable");
        UnreachableHolder holder;
        makeHolder (folder, holder);

        SingleInstance later (folder, instanceName, shortStartTimeoutMs);
        EXPECT_EQ (later.start ("zentrova://assets/lost"), SingleInstance::Role::unreachable);
        EXPECT_FALSE (later.isListening());
    }
}

TEST (SingleInstance, AnInstanceThatStoppedListeningHoldsItsLockUntilItGoes)
{
    const auto folder = makeTempFolder ("instance-last");
    auto first = std::make_unique<SingleInstance> (folder, instanceName);
    ASSERT_EQ (first->start (""), SingleInstance::Role::primary);
    first->stopListening();
    EXPECT_FALSE (first->isListening());
    EXPECT_FALSE (socketOf (folder).exists());

    EXPECT_EQ (SingleInstance (folder, instanceName, shortStartTimeoutMs).start ("during"), SingleInstance::Role::unreachable);

    first.reset();
    EXPECT_EQ (SingleInstance (folder, instanceName, shortStartTimeoutMs).start ("after"), SingleInstance::Role::primary);
}
}
