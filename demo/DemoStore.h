#pragma once

#include "demo/DemoAccounts.h"
#include "demo/DemoArtwork.h"
#include "demo/DemoBundles.h"
#include "demo/DemoCatalogue.h"
#include "demo/DemoClip.h"
#include "demo/DemoDownloadTickets.h"
#include "demo/DemoOrders.h"
#include "demo/DemoStateFile.h"

#include <memory>
#include <mutex>

namespace httplib
{
class Server;
class Request;
class Response;
}

/** The local demo store: one HTTP server on 127.0.0.1 that serves the store's API, its media files
    and its in-app pages for a demo catalogue and one demo account. Writes one log line per request
    to stdout, each marked as the demo store's, with no query text (queries and bodies may carry
    tokens and passwords). Its in-app pages take forms only from its own pages. */
class DemoStore
{
public:
    explicit DemoStore (DemoCatalogue catalogue);
    ~DemoStore();

    /** Binds 127.0.0.1 on the port (0 picks a free one); returns the bound port, or -1. */
    int bind (int port);
    /** Starts from the accounts, tokens, orders and ownership that the file holds and writes every
        change of them into it before answering. A file that does not parse or holds a number out of
        its range, or anything at the path that is no regular file, is set aside and the store
        starts afresh; the log says which happened. */
    void keepStateIn (const juce::File& file);

    /** Serves until stop() is called; returns false when serving failed. */
    bool run();
    void stop();

    /** "http://127.0.0.1:<port>": the API, media and pages origin. */
    juce::String getOrigin() const { return origin; }

    /** Writes the line to stdout, marked "[demo store] ". */
    static void log (const juce::String& line);
    /** The first line logged is this followed by the bound port. */
    static constexpr const char* portLinePrefix = "port ";

private:
    void installCatalogueRoutes();
    void installAccountRoutes();
    void installOrderRoutes();
    void installMediaRoutes();
    void installPageRoutes();
    void saveState();
    /** Whether a request that changes something comes from the store's own pages: its Origin, or
        without one its Referer, is the store's origin. */
    bool isFromOwnPage (const httplib::Request& request) const;

    /** The account of the request's bearer token; answers 401 and returns empty when there is none. */
    juce::String requireAccount (const httplib::Request& request, httplib::Response& response) const;
    const DemoAsset* requireAsset (const juce::String& id, httplib::Response& response) const;
    void sendOrder (httplib::Response& response, const std::optional<DemoOrders::Order>& order, int status = 200) const;
    void sendBundle (const juce::String& assetId, const juce::String& scope, const juce::String& version,
                     const httplib::Request& request, httplib::Response& response);
    void sendPicture (const juce::String& assetId, const juce::String& file, httplib::Response& response);
    void payByCard (const httplib::Request& request, httplib::Response& response);
    void submitRegistration (const httplib::Request& request, httplib::Response& response);

    const DemoCatalogue catalogue;
    DemoArtwork artwork;
    DemoBundles bundles { artwork };
    DemoClip clip { artwork };
    DemoAccounts accounts;
    DemoOrders orders;
    DemoDownloadTickets tickets;
    std::unique_ptr<httplib::Server> server;
    juce::String origin;
    std::string catalogueReply;
    std::unique_ptr<DemoStateFile> stateFile;
    std::mutex stateLock;
};
