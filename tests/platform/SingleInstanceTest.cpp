#include "platform/SingleInstance.h"

#include "platform/SystemError.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/file.h>
#include <grp.h>
#include <linux/limits.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>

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

/** A folder whose lock path passes PATH_MAX; nothing can make it, so it does not exist. */
juce::File makeFolderBeyondPathMax()
{
    constexpr int componentLength = 200;
    auto path = makeTempFolder ("instance-beyond").getFullPathName();

    while (path.length() <= PATH_MAX)
        path += "/" + juce::String::repeatedString ("d", componentLength);

    return juce::File (path);
}

TEST (SingleInstance, AStartThatCanNeitherMakeNorTakeTheLockEndsWithoutRunning)
{
    const std::tuple<const char*, std::function<juce::File()>, int> cases[] = {
        { "a folder where the lock should be",
          [] {
              const auto folder = makeTempFolder ("instance-lock-folder");
              folder.getChildFile (juce::String (instanceName) + ".lock").createDirectory();
              return folder;
          },
          EISDIR },
        { "a data folder whose path passes PATH_MAX", [] { return makeFolderBeyondPathMax(); }, ENAMETOOLONG },
        { "a file where the data folder should be",
          [] {
              const auto file = makeTempFolder ("instance-file").getChildFile ("data");
              file.create();
              return file;
          },
          ENOTDIR },
    };

    for (const auto& [name, makeFolder, error] : cases)
    {
        SCOPED_TRACE (name);
        const auto folder = makeFolder();
        const auto lockPath = folder.getChildFile (juce::String (instanceName) + ".lock").getFullPathName();

        // Two starts at once: neither runs, so there are never two instances on one data folder.
        SingleInstance first (folder, instanceName, shortStartTimeoutMs);
        SingleInstance second (folder, instanceName, shortStartTimeoutMs);

        for (auto* instance : { &first, &second })
        {
            EXPECT_EQ (instance->start ("zentrova://assets/unlocked"), SingleInstance::Role::noLock);
            EXPECT_FALSE (instance->isListening());
            EXPECT_TRUE (instance->getLockError().contains (lockPath)) << instance->getLockError();
            EXPECT_TRUE (instance->getLockError().contains (getErrorText (error).trim())) << instance->getLockError();
        }

        EXPECT_FALSE (socketOf (folder).exists());
    }
}

/** The soft limit on open descriptors of this process, put back with every descriptor it took
    when the object goes. */
class DescriptorLimit
{
public:
    DescriptorLimit() { ::getrlimit (RLIMIT_NOFILE, &original); }
    ~DescriptorLimit() { release(); }

    /** Lowers the limit and takes every descriptor still free below it. */
    void lowerAndFill (rlim_t limit)
    {
        auto lowered = original;
        lowered.rlim_cur = limit;
        ::setrlimit (RLIMIT_NOFILE, &lowered);

        for (int fd = ::dup (STDERR_FILENO); fd >= 0; fd = ::dup (STDERR_FILENO))
            taken.push_back (fd);
    }

    void release()
    {
        for (auto fd : taken)
            ::close (fd);

        taken.clear();
        ::setrlimit (RLIMIT_NOFILE, &original);
    }

private:
    rlimit original {};
    std::vector<int> taken;
};

/** The listener's serving thread as the system accounts for it. Its files are opened at once and
    read again from the start, so that it can be watched while no descriptor is free. */
class ServingThread
{
public:
    ServingThread()
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        {
            const auto task = entry.getFile();

            if (task.getChildFile ("comm").loadFileAsString().trim() == CommandLineListener::threadName)
            {
                schedstat = ::open (task.getChildFile ("schedstat").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
                status = ::open (task.getChildFile ("status").getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            }
        }
    }

    ~ServingThread()
    {
        for (auto fd : { schedstat, status })
            if (fd >= 0)
                ::close (fd);
    }

    bool isFound() const { return schedstat >= 0 && status >= 0; }

    /** False once the thread ended. */
    bool isAlive() const { return ! readAgain (status).empty(); }

    /** Nanoseconds spent on a processor; 0 once the thread ended. */
    long long getCpuNs() const { return std::atoll (readAgain (schedstat).c_str()); }

    /** How often the thread went to sleep to wait; 0 once the thread ended. */
    long long getWaits() const
    {
        const auto text = readAgain (status);
        const std::string field = "voluntary_ctxt_switches:";
        const auto at = text.find (field);
        return at == std::string::npos ? 0 : std::atoll (text.c_str() + at + field.size());
    }

private:
    static std::string readAgain (int fd)
    {
        char text[4096];
        const auto got = ::pread (fd, text, sizeof (text), 0);
        return got > 0 ? std::string (text, (size_t) got) : std::string();
    }

    int schedstat = -1;
    int status = -1;
};

TEST (SingleInstance, TheListenerWaitsOutMissingDescriptorsWithoutSpinningAndServesAgain)
{
    // Enough for the listener's wait, but all taken: no connection can be accepted.
    constexpr rlim_t filledLimit = 64;
    // Fewer than the listener waits on: its wait itself fails.
    constexpr rlim_t belowTheWait = 1;
    // Pauses the listener takes in a row while the descriptors are missing.
    constexpr long long pausesToSee = 3;
    // Far more than waiting out those pauses takes, far less than spinning through them.
    constexpr long long cpuBudgetNs = 100'000'000;

    for (const auto& [name, limit] : { std::pair<const char*, rlim_t> { "no descriptor free for a connection", filledLimit },
                                       { "fewer descriptors allowed than the listener waits on", belowTheWait } })
    {
        SCOPED_TRACE (name);
        RunningInstance first ("instance-descriptors");
        ASSERT_EQ (first.role, SingleInstance::Role::primary);
        const ServingThread serving;
        ASSERT_TRUE (serving.isFound());

        auto address = addressOf (socketOf (first.folder));
        const int waiting = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string line = "zentrova://assets/waited";
        const auto length = (uint32_t) line.size();

        DescriptorLimit descriptors;
        descriptors.lowerAndFill (limit);
        const auto cpuBefore = serving.getCpuNs();
        const auto waitsBefore = serving.getWaits();

        // A later start whose connection the listener cannot take while the descriptors are missing.
        ASSERT_EQ (::connect (waiting, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ASSERT_EQ (::send (waiting, &length, sizeof (length), MSG_NOSIGNAL), (ssize_t) sizeof (length));
        ASSERT_EQ (::send (waiting, line.data(), line.size(), MSG_NOSIGNAL), (ssize_t) line.size());

        waitUntil ([&] { return ! serving.isAlive() || serving.getWaits() >= waitsBefore + pausesToSee
                                || serving.getCpuNs() - cpuBefore > cpuBudgetNs; },
                   generousWaitMs);
        const bool alive = serving.isAlive();
        const auto cpuUsed = serving.getCpuNs() - cpuBefore;
        descriptors.release();

        ASSERT_TRUE (alive) << "the listener stopped serving";
        EXPECT_LT (cpuUsed, cpuBudgetNs) << "the listener spun while it could take no connection";

        ASSERT_TRUE (waitUntil ([&] { return first.received.size() == 1; }, generousWaitMs)) << "the waiting start was not served";
        EXPECT_EQ (first.received[0], juce::String (line));
        char reply = 0;
        EXPECT_EQ (::recv (waiting, &reply, 1, MSG_DONTWAIT), 1);
        EXPECT_EQ (reply, CommandLineListener::acknowledgement);
        ::close (waiting);

        SingleInstance later (first.folder, instanceName, shortStartTimeoutMs);
        EXPECT_EQ (later.start ("zentrova://assets/later"), SingleInstance::Role::handedOver);
        ASSERT_TRUE (waitUntil ([&] { return first.received.size() == 2; }));
        EXPECT_EQ (first.received[1], "zentrova://assets/later");
    }
}

/** What the process of another user made of its start. */
enum class ForeignStart
{
    refused,    ///< the listener closed the connection without an answer
    answered,   ///< the listener took the command line
    notSent     ///< the process could not become the other user or reach the socket, or no answer came
};

/** Runs in a child process: becomes the given user, then sends a command line to the socket of the
    folder it was given as its working folder. Only calls that are safe after a fork. */
ForeignStart startAsAnotherUser (int folderFd, uid_t user, gid_t group)
{
    if (::fchdir (folderFd) != 0 || ::setgroups (0, nullptr) != 0 || ::setgid (group) != 0 || ::setuid (user) != 0)
        return ForeignStart::notSent;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, "instance.sock");
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    const timeval answerWait { generousWaitMs / 1000, 0 };
    const char line[] = "zentrova://assets/foreign";
    const uint32_t length = sizeof (line) - 1;

    if (fd < 0 || ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &answerWait, sizeof (answerWait)) != 0
        || ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        return ForeignStart::notSent;

    // A listener that refuses may close before the line is out: only its answer counts.
    ::send (fd, &length, sizeof (length), MSG_NOSIGNAL);
    ::send (fd, line, length, MSG_NOSIGNAL);
    char reply = 0;
    const auto got = ::recv (fd, &reply, 1, 0);

    if (got == 1)
        return ForeignStart::answered;

    return got == 0 || errno == ECONNRESET ? ForeignStart::refused : ForeignStart::notSent;
}

TEST (SingleInstance, TheListenerRefusesAStartOfAnotherUser)
{
    // The user "nobody" of Debian.
    constexpr uid_t otherUser = 65534;
    constexpr gid_t otherGroup = 65534;

    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a process of another user";

    RunningInstance first ("instance-foreign");
    ASSERT_EQ (first.role, SingleInstance::Role::primary);

    // The folder's and the socket's modes opened up: only the listener's own check stands in the way.
    ASSERT_EQ (::chmod (first.folder.getFullPathName().toRawUTF8(), 0711), 0);
    ASSERT_EQ (::chmod (socketOf (first.folder).getFullPathName().toRawUTF8(), 0666), 0);
    const int folderFd = ::open (first.folder.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (folderFd, 0);

    const auto child = ::fork();

    if (child == 0)
        ::_exit ((int) startAsAnotherUser (folderFd, otherUser, otherGroup));

    ::close (folderFd);
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ ((ForeignStart) WEXITSTATUS (status), ForeignStart::refused);

    SingleInstance later (first.folder, instanceName);
    EXPECT_EQ (later.start ("zentrova://assets/own"), SingleInstance::Role::handedOver);
    ASSERT_TRUE (waitUntil ([&] { return first.received.contains ("zentrova://assets/own"); }));
    EXPECT_EQ (first.received.size(), 1) << "the other user's line was delivered";
}
}
