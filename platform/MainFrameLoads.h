#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** What a web view's helper knows of the main frame's loads, told by the engine's events: who made
    the navigation that started each load, the addresses servers redirected it through, and which
    page each load shows. It holds no engine object, so that any order of events can be tried.

    A load's maker is the referrer of its first request, which only the main frame's own request
    carries. The view's own load is only the first main-frame load of the address the view asked
    for, a GET with no referrer: a request with a body is never the view's own, once a page has
    navigated to that address (a link, a form, or with a referrer) no load of it is, and after the
    view's own load any later load of it is a page's, however it was made, until the view asks
    again. A load whose first request was never sent (the engine held it, or it failed before) falls
    back on the navigations the engine decided since the load before it started: those may come
    from any frame, so two different makers of one address make it unknown. Where nothing tells (a
    first request never seen, an address that a full list could not take), the maker is unknown. */
class MainFrameLoads
{
public:
    /** The maker of the view's own load in a report: no page has an empty address. */
    static constexpr const char* ownMaker = "";
    /** The maker of a load that nothing tells: no page has this address, so it counts for nothing. */
    static constexpr const char* unknownMaker = "(unknown)";
    /** The first request of the engine's own page about a failed load. */
    static constexpr const char* errorPageRequest = "about:blank";

    /** The pages a main-frame load was made through: its maker, then each address that a server
        redirected it from. */
    using Pages = std::vector<std::string>;

    /** A navigation the engine decided, or a request it sent, as the engine tells it. */
    struct Request
    {
        std::string address;
        /** Empty when the page withheld it, or for a load no page made. */
        std::string referrer;
        /** A link, a form, or a request with a body: a page made it, whatever its referrer. */
        bool madeByPage = false;
    };

    /** What the main frame shows: a page's address, or the engine's own page about a failed load,
        shown at the address that failed; and the pages its load was made through, as for a held
        address (the maker alone for the engine's page, which is nobody's). */
    struct Page
    {
        std::string address;
        bool errorPage = false;
        Pages madeThrough;

        bool operator== (const Page& other) const
        {
            return address == other.address && errorPage == other.errorPage && madeThrough == other.madeThrough;
        }
    };

    /** The view asked for this address, written as the engine writes it. */
    void ownLoadRequested (const std::string& address);

    /** Whether a navigation or first request is the view's own load, which no load has been yet. */
    bool isOwnLoad (const Request& request) const;

    /** The engine allowed a navigation of some frame that no server redirect made. */
    void navigationDecided (const Request& navigation);

    /** A server redirected the main frame's load to this address. */
    void redirectDecided (const std::string& address);

    /** The main frame started a load; what the loads before it did is over. */
    void loadStarted();

    /** The main frame's load sent a request: its first, or one a server redirected it to. */
    void requestSent (const Request& request, bool redirected);

    /** The engine held the main frame's load at the address it reached: returns that address and
        the pages the load was made through. */
    std::pair<std::string, Pages> held (const std::string& failingAddress);

    /** The main frame's load of this address failed, and the engine shows its own page about it:
        the pages the load was made through, or none for the failure of the engine's own page, which
        no page made. */
    std::optional<Pages> failed (const std::string& failingAddress);

    /** The main frame's load was committed: the page it shows. shownAddress is the view's address,
        taken only when the load sent no request of its own. */
    Page committed (const std::string& shownAddress);

    /** The main frame's load finished: the page it shows, or none when it was never committed (it
        was held, failed or replaced). */
    std::optional<Page> finished() const;

private:
    /** Makers of decided navigations, by address. A full list takes no new address, and once it
        refused one, any address it does not hold is unknown; an address it holds stays, and a
        second maker still makes it unknown. */
    class Makers
    {
    public:
        void note (const std::string& address, const std::string& maker);
        /** The one maker of the address, unknownMaker, or none when no navigation went there. */
        std::optional<std::string> find (const std::string& address) const;

    private:
        static constexpr size_t maxAddresses = 256;
        std::map<std::string, std::string> byAddress;
        bool refusedAny = false;
    };

    struct Load
    {
        /** Makers of the navigations decided before the load started. */
        Makers decided;
        /** Told by the first request, or for a load that sent none by its first report. */
        std::optional<std::string> maker;
        std::vector<std::string> requests;
        std::string redirectTarget;
        bool errorPage = false;
        std::optional<Page> page;
    };

    std::string makerOfFirstRequest (const Request& request);
    /** Whether the load is the view's own; it takes the mark, so that no later load is. */
    bool takeOwnLoad (const Request& request);
    std::string makerOfUnsentLoad (const std::string& address);
    std::string makerDecidedFor (const std::string& address) const;
    Pages pagesThrough (const std::vector<std::string>& redirectedFrom) const;

    std::string ownLoad;
    /** A page navigated to the view's own address since the view asked for it. */
    bool ownAddressTakenByPage = false;
    /** A load took the mark of the view's own since the view asked. */
    bool ownLoadMade = false;
    /** Makers of the navigations decided since the load started. */
    Makers decided;
    std::string errorPageAddress;
    Load load;
};
