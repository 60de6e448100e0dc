#include "platform/MainFrameLoads.h"

void MainFrameLoads::Makers::note (const std::string& address, const std::string& maker)
{
    const auto noted = byAddress.find (address);

    if (noted != byAddress.end())
    {
        if (noted->second != maker)
            noted->second = unknownMaker;
    }
    else if (byAddress.size() < maxAddresses)
    {
        byAddress.emplace (address, maker);
    }
    else
    {
        refusedAny = true;
    }
}

// Once the full list refused an address, any address it does not hold may be that one.
std::optional<std::string> MainFrameLoads::Makers::find (const std::string& address) const
{
    const auto noted = byAddress.find (address);

    if (noted != byAddress.end())
        return noted->second;

    return refusedAny ? std::optional<std::string> (unknownMaker) : std::nullopt;
}

void MainFrameLoads::ownLoadRequested (const std::string& address)
{
    ownLoad = address;
    ownAddressTakenByPage = false;
    ownLoadMade = false;
}

// The engine may decide the view's navigation twice for its one load, so the mark stays until a
// load takes it. A page can withhold its referrer, so only what it cannot hide tells its navigation
// apart: a link, a form, a body, or coming after the view's own load, as a script's or a refresh's
// GET without a referrer looks just like the view's.
bool MainFrameLoads::isOwnLoad (const Request& request) const
{
    return ! request.madeByPage && request.referrer.empty() && ! ownLoad.empty() && request.address == ownLoad
           && ! ownAddressTakenByPage && ! ownLoadMade;
}

void MainFrameLoads::navigationDecided (const Request& navigation)
{
    const bool own = isOwnLoad (navigation);

    if (! own && navigation.address == ownLoad)
        ownAddressTakenByPage = true;

    decided.note (navigation.address, own ? ownMaker : navigation.referrer.empty() ? unknownMaker : navigation.referrer);
}

void MainFrameLoads::redirectDecided (const std::string& address)
{
    load.redirectTarget = address;
}

// The main frame's navigation is decided before its load starts, so the load keeps what was decided
// until then; what frames decide while it runs is noted beside it.
void MainFrameLoads::loadStarted()
{
    load = {};
    load.decided = std::move (decided);
    decided = {};
}

void MainFrameLoads::requestSent (const Request& request, bool redirected)
{
    if (redirected)
    {
        load.requests.push_back (request.address);
        return;
    }

    load.requests = { request.address };
    load.errorPage = request.address == errorPageRequest;
    load.maker = makerOfFirstRequest (request);
}

std::string MainFrameLoads::makerOfFirstRequest (const Request& request)
{
    if (! request.referrer.empty())
        return request.referrer;

    return takeOwnLoad (request) ? ownMaker : unknownMaker;
}

bool MainFrameLoads::takeOwnLoad (const Request& request)
{
    if (! isOwnLoad (request))
        return false;

    ownLoadMade = true;
    return true;
}

// Only a load that sent no request falls back on the decided navigations, whose frame is unknown.
// It is told once, so that each of its reports names the same maker.
std::string MainFrameLoads::makerOfUnsentLoad (const std::string& address)
{
    if (! load.maker.has_value())
        load.maker = takeOwnLoad ({ address, {}, false }) ? ownMaker : makerDecidedFor (address);

    return *load.maker;
}

std::string MainFrameLoads::makerDecidedFor (const std::string& address) const
{
    const auto before = load.decided.find (address), since = decided.find (address);

    if (before.has_value() && since.has_value() && *before != *since)
        return unknownMaker;

    return before.value_or (since.value_or (unknownMaker));
}

MainFrameLoads::Pages MainFrameLoads::pagesThrough (const std::vector<std::string>& redirectedFrom) const
{
    Pages pages { load.maker.value_or (unknownMaker) };
    pages.insert (pages.end(), redirectedFrom.begin(), redirectedFrom.end());
    return pages;
}

// The engine reports a held load by the last address it requested, which redirected it to the
// held one.
std::pair<std::string, MainFrameLoads::Pages> MainFrameLoads::held (const std::string& failingAddress)
{
    if (load.requests.empty())
        return { failingAddress, { makerOfUnsentLoad (failingAddress) } };

    const auto address = load.redirectTarget.empty() ? failingAddress : load.redirectTarget;
    return { address, pagesThrough (load.requests) };
}

std::optional<MainFrameLoads::Pages> MainFrameLoads::failed (const std::string& failingAddress)
{
    if (load.errorPage)
        return std::nullopt;

    errorPageAddress = failingAddress;

    if (load.requests.empty())
        return Pages { makerOfUnsentLoad (failingAddress) };

    auto redirectedFrom = load.requests;

    if (redirectedFrom.back() == failingAddress)
        redirectedFrom.pop_back();

    return pagesThrough (redirectedFrom);
}

MainFrameLoads::Page MainFrameLoads::committed (const std::string& shownAddress)
{
    if (load.errorPage)
    {
        load.page = Page { errorPageAddress.empty() ? shownAddress : errorPageAddress, true, { unknownMaker } };
    }
    else if (load.requests.empty())
    {
        load.page = Page { shownAddress, false, { makerOfUnsentLoad (shownAddress) } };
    }
    else
    {
        const std::vector<std::string> redirectedFrom (load.requests.begin(), load.requests.end() - 1);
        load.page = Page { load.requests.back(), false, pagesThrough (redirectedFrom) };
    }

    return *load.page;
}

std::optional<MainFrameLoads::Page> MainFrameLoads::finished() const
{
    return load.page;
}
