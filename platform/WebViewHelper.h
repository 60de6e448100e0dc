#pragma once

#include <cstddef>

/** The helper process of an embedded web view: this program started again with `argument`, the
    number of its socket, the web engine's data folder, the page background and where the pages'
    cookies and other site data live (siteDataInProfile or siteDataInMemory). It shows a WebKit
    view in a GTK plug that the web view embeds, and speaks with the web view through a
    WebViewChannel: pages to load come in, page events and the plug's window go out. It ends as soon
    as the web view closes its end of the socket, whatever it is doing then (see HangUpWatch), and
    never because of what a page does; the engine's processes that show its pages end with it
    (see EnginePageProcesses). The engine asks the user nothing and shows nothing beside the page:
    its dialogs, choosers, sign-ins, permission requests, menus and tooltips are answered without
    showing (see EngineDialogs).

    Pages load only over http and https (the web view's own address excepted), never download
    anything, and never reach a held address: the engine refuses to fetch one in any frame, and a
    navigation of the main frame to one is reported with the pages it was made through, as is a
    main-frame load that failed (see MainFrameLoads). Only the main frame's events are reported,
    each for the load it belongs to; a page whose address is too long to report is reported by its
    origin, and pages that a report cannot carry are reported as unknown (see WebViewReport). */
class WebViewHelper
{
public:
    static constexpr const char* argument = "--zentrova-web-view-helper";

    /** The number the helper's socket has in the helper. */
    static constexpr int socketFd = 3;

    /** The pages' cookies, storage and caches are kept in the data folder's profile, which every
        helper started with it shares. */
    static constexpr const char* siteDataInProfile = "profile";
    /** The helper keeps the pages' cookies, storage and caches in its own memory only: it starts
        with none, and they end with it. The content rules are still kept in the data folder. */
    static constexpr const char* siteDataInMemory = "memory";

    /** Messages from the web view. */
    static constexpr const char* load = "load";
    /** The held addresses: URL filters of the engine's content rules, one a line, and the same of
        the addresses that no frame inside the page ever reaches, whatever it asks for there
        (documents, scripts, pictures, fetches, beacons...). They are compiled into the profile's
        one set of rules, which each new set replaces. While any addresses are held from frames,
        pages start no shared or service workers, whose requests the rules do not see as a
        frame's. */
    static constexpr const char* hold = "hold";

    /** Messages to the web view. */
    static constexpr const char* window = "window";
    /** A held address and the pages the main frame's navigation to it was made through, one a
        line: the page that made the navigation that started it (an empty line for the web view's
        own load, MainFrameLoads::unknownMaker when nothing tells), then each address that a server
        redirected it from. */
    static constexpr const char* held = "held";
    /** The main frame started a load, whoever made it; the page it shows, if any, follows as
        `committed`. */
    static constexpr const char* started = "started";
    /** The main frame shows a new page, which may still be loading; `finished` follows once it
        has. Both carry the page's address and a line, errorPage for the engine's own page about a
        failed load and empty otherwise, a line with the HTTP status with which the server answered
        the page (0 when none did), then the pages its load was made through, as for a held
        address. */
    static constexpr const char* committed = "committed";
    static constexpr const char* finished = "finished";
    static constexpr const char* errorPage = "error page";
    /** The error text and, as for a held address, the pages the failed load was made through;
        none when the helper itself failed. */
    static constexpr const char* failed = "failed";
    static constexpr const char* newWindow = "newWindow";
    /** Whether the engine's process that shows the page answers (see PageResponsiveness): `answers`,
        or `doesNotAnswer` while it takes no input, sent each time that changes. A new helper's page
        answers. */
    static constexpr const char* answering = "answering";
    static constexpr const char* answers = "yes";
    static constexpr const char* doesNotAnswer = "no";

    /** The failure reported when the engine's process that showed the page ended. */
    static constexpr const char* pageProcessEndedText = "The page stopped: the web engine showing it ended.";

    /** A longer address is refused: a message carries two of them. */
    static constexpr size_t maxAddressBytes = 256 * 1024;

    /** Whether this start of the program is a web view's helper. */
    static bool isHelperStart (int argc, char* argv[]);

    /** Runs the helper and ends the process with its status. The web engine's threads are still
        running then, so the process ends without running static destructors or exit handlers. */
    [[noreturn]] static void runAndExit (int argc, char* argv[]);
};
