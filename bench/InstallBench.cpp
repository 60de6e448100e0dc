// Installing a large plug-in bundle through the program's own install path (the host's install: the
// unpack into a staging folder, the placement into the plug-in folder, the one disk sync and the
// placement record), alternated with `bsdtar -xf` and `unzip -q` of the same archive into a fresh
// folder. Prints each run's wall-clock times and the min / median / max of the ratios; run by hand,
// never by CTest. Needs bsdtar (libarchive-tools) and unzip. Everything is written into a temporary
// folder, which also stands in for HOME.

#include "catalogue/InstallFolders.h"
#include "catalogue/Plugin.h"
#include "catalogue/Resolume.h"
#include "platform/ProcFsProcessFinder.h"
#include "service/AppDataFolder.h"

#include <juce_core/juce_core.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <vector>

extern char** environ;

namespace
{
constexpr int runs = 7;
constexpr int fileCount = 2000;
constexpr int filesPerFolder = 100;
constexpr int fileBytes = 104858;
/** One block in this many is text, the rest is as incompressible as a plug-in's machine code. */
constexpr int textBlockEvery = 32;
constexpr int blockBytes = 4096;
constexpr int compressionLevel = 6;
constexpr const char* assetId = "glowfx";
constexpr const char* target = "resolume7_win64";

double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

juce::MemoryBlock makeFileContent (juce::Random& random, int index)
{
    juce::MemoryBlock data ((size_t) fileBytes);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    const auto text = juce::String ("<preset index=\"") + juce::String (index) + "\" blend=\"add\" opacity=\"1.0\"/>\n";

    for (int offset = 0; offset < fileBytes; ++offset)
    {
        const auto block = offset / blockBytes;
        bytes[offset] = block % textBlockEvery == 0 ? (juce::uint8) text[offset % text.length()]
                                                    : (juce::uint8) random.nextInt (256);
    }

    return data;
}

/** A bundle of fileCount files below one top-level folder, deflated as store bundles are. */
void writeArchive (const juce::File& archive)
{
    juce::Random random (1);
    juce::ZipFile::Builder builder;
    const auto time = juce::Time::getCurrentTime();

    for (int i = 0; i < fileCount; ++i)
    {
        const auto path = "GlowFx/part-" + juce::String (i / filesPerFolder).paddedLeft ('0', 2) + "/file-"
                          + juce::String (i).paddedLeft ('0', 4) + ".bin";
        builder.addEntry (new juce::MemoryInputStream (makeFileContent (random, i), true), compressionLevel, path, time);
    }

    juce::FileOutputStream out (archive);
    out.setPosition (0);
    out.truncate();
    builder.writeToStream (out, nullptr);
}

/** Runs the program with the arguments and waits for it; false when it did not end with status 0. */
bool runProgram (std::vector<std::string> arguments)
{
    std::vector<char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);
    pid_t child = 0;

    if (posix_spawnp (&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    int status = 0;
    return waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** The milliseconds that one unpacking program takes for the archive into a fresh folder. */
double timeTool (const std::vector<std::string>& command, const juce::File& folder)
{
    folder.deleteRecursively();
    folder.createDirectory();
    sync();

    const auto start = nowMs();
    const auto ok = runProgram (command);
    const auto elapsed = nowMs() - start;

    if (! ok)
    {
        std::cerr << command[0] << " failed\n";
        std::exit (1);
    }

    folder.deleteRecursively();
    return elapsed;
}

/** The plug-in asset, its bundle for the host's target and the host, as the program holds them. */
struct Installation
{
    explicit Installation (const juce::File& home)
    {
        const auto config = home.getChildFile ("Documents/Resolume Arena/Preferences/config.xml");
        config.getParentDirectory().createDirectory();
        config.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preferences>\n"
                                "  <versionInfo name=\"Arena\" majorVersion=\"7\" minorVersion=\"2\" microVersion=\"1\" revision=\"9\"/>\n"
                                "</Preferences>\n");
        host = Resolume::load (config, std::make_shared<ProcFsProcessFinder>()).first;

        plugin = std::make_shared<Plugin> (assetId);
        plugin->parse (juce::JSON::parse (juce::String ("{\"type\": \"plugin_effect\", \"bundels\": [{\"version\": \"1.0\", \"scopes\": [\"")
                                          + target + "\"]}]}"));
        bundle = plugin->getBundles()[0];
    }

    /** The milliseconds of one install of the archive, downloaded as the asset downloads it. */
    double timeInstall (const juce::File& archive)
    {
        const auto download = getAppDataFolder().getChildFile ("download");
        download.deleteRecursively();
        download.createDirectory();
        const auto downloaded = download.getChildFile (juce::String (assetId) + ".zip");

        // A second name for the same bytes: the install deletes the download once it is unpacked.
        if (link (archive.getFullPathName().toRawUTF8(), downloaded.getFullPathName().toRawUTF8()) != 0)
        {
            std::cerr << "cannot link the archive into the download folder\n";
            std::exit (1);
        }

        bundle->setDownloadFile (downloaded);
        sync();

        const auto start = nowMs();
        const auto error = host->install (bundle);
        const auto elapsed = nowMs() - start;

        if (error.isNotEmpty() || ! bundle->isInstalled())
        {
            std::cerr << "install failed: " << error << "\n";
            std::exit (1);
        }

        plugin->uninstall (bundle);
        download.deleteRecursively();
        return elapsed;
    }

    std::shared_ptr<Resolume> host;
    std::shared_ptr<Plugin> plugin;
    std::shared_ptr<Bundle> bundle;
};

struct Spread
{
    double min, median, max;
};

Spread spreadOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return { values.front(), values[values.size() / 2], values.back() };
}

void printRatio (const char* name, const std::vector<double>& ratios)
{
    const auto spread = spreadOf (ratios);
    std::cout << std::fixed << std::setprecision (2) << name << ": min " << spread.min << "x, median " << spread.median
              << "x, max " << spread.max << "x\n";
}
}

int main()
{
    const auto home = juce::File::createTempFile ("install-bench");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto archive = home.getChildFile ("bundle.zip");
        std::cout << "writing " << fileCount << " files into " << archive.getFullPathName() << "\n";
        writeArchive (archive);
        std::cout << "archive: " << archive.getSize() / (1024 * 1024) << " MiB, unpacked "
                  << (juce::int64) fileCount * fileBytes / (1024 * 1024) << " MiB\n";

        Installation installation (home);
        const auto folder = home.getChildFile ("unpacked");
        const auto path = archive.getFullPathName().toStdString();
        std::vector<double> toBsdtar, toUnzip;

        for (int run = 0; run < runs; ++run)
        {
            const auto install = installation.timeInstall (archive);
            const auto bsdtar = timeTool ({ "bsdtar", "-xf", path, "-C", folder.getFullPathName().toStdString() }, folder);
            const auto unzip = timeTool ({ "unzip", "-q", path, "-d", folder.getFullPathName().toStdString() }, folder);
            toBsdtar.push_back (install / bsdtar);
            toUnzip.push_back (install / unzip);
            std::cout << std::fixed << std::setprecision (0) << "run " << run + 1 << ": install " << install
                      << " ms, bsdtar -xf " << bsdtar << " ms, unzip -q " << unzip << " ms\n";
        }

        printRatio ("install / bsdtar -xf", toBsdtar);
        printRatio ("install / unzip -q  ", toUnzip);
    }

    home.deleteRecursively();
    return 0;
}
