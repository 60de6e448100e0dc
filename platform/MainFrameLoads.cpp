#include "platform/MainFrameLoads.h"

void MainFrameLoads::ownLoadRequested (const std::string& address)
{
    ownLoad = address;
}

// The mark stays until the view asks for another address: the engine may start the same load
// twice, and a page that made a load in between has a referrer, or else the view's own address.
bool MainFrameLoads::isOwnLoad (const std::string& address, const std::string& referrer) const
{
    return referrer.empty() && ! ownLoad.empty() && address == ownLoad;
}

void MainFrameLoads::navigationDecided (const std::string& address, const std::string& referrer)
{
    if (decided.size() >= maxDecided)
        decided.clear();

    const std::string maker = isOwnLoad (address, referrer) ? ownMaker : referrer.empty() ? unknownMaker : referrer;
    const auto [entry, added] = decided.emplace (address, maker);

    if (! added && entry->second != maker)
        entry->second = unknownMaker;
}

void MainFrameLoads::redirectDecided (const std::string& address)
{
    load.redirectTarget = address;
}

void MainFrameLoads::loadStarted()
{
    load = {};
}

void MainFrameLoads::requestSent (const std::string& address, const std::string& referrer, bool redirected)
{
    if (redirected)
    {
        load.requests.push_back (address);
        return;
    }

    load.requests = { address };
    load.errorPage = address == errorPageRequest;
    load.maker = makerOfFirstRequest (address, referrer);
}

std::string MainFrameLoads::makerOfFirstRequest (const std::string& address, const std::string& referrer) const
{
    if (! referrer.empty())
        return referrer;

    return isOwnLoad (address, referrer) ? ownMaker : unknownMaker;
}

// Only a load that sent no request falls back on the decided navigations, whose frame is unknown.
std::string MainFrameLoads::makerOfUnsentLoad (const std::string& address) const
{
    if (isOwnLoad (address, {}))
        return ownMaker;

    const auto noted = decided.find (address);
    return noted != decided.end() ? noted->second : unknownMaker;
}

MainFrameLoads::Pages MainFrameLoads::pagesThrough (const std::vector<std::string>& redirectedFrom) const
{
    Pages pages { load.maker };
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
        load.page = Page { errorPageAddress.empty() ? shownAddress : errorPageAddress, true };
    else
        load.page = Page { load.requests.empty() ? shownAddress : load.requests.back(), false };

    return *load.page;
}

std::optional<MainFrameLoads::Page> MainFrameLoads::finished() const
{
    return load.page;
}
