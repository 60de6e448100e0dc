/*
 * Wraps an update-check library as a process-wide singleton. init validates the options, requires
 * an https appcast, and passes the settings and two static callbacks to the library before
 * starting it. Checks with or without UI do nothing until init succeeds, and the destructor cleans
 * the library up only in that case. The library uses the callbacks to ask whether the program may
 * quit and to request that it does.
 */
#include "update/Twinkle.h"

#include "service/ShutdownSingleton.h"
#include "update/UpdateChecker.h"

namespace
{
constexpr const char* secureScheme = "https";

/** The program's own DSA public key (4096 bits) of the update-check feed. */
constexpr const char* updateCheckPublicKey =
        "-----BEGIN PUBLIC KEY-----\r\n"
        "MIIGRzCCBDkGByqGSM44BAEwggQsAoICAQCj59hz5oHUpdEp3yl8L+U7uswSkUpc\r\n"
        "usY+ooJbMcv4jlSKOSKqPiECwjkOBDegODd1j2e2DJ5Mn75hXbMyg7N1sK9GI77p\r\n"
        "B0jBtnDIS0rgFd2RbMqvY5ndRE2O1ndOvo6ekPTWeZAtdOdXXdc+gCVGHiKBxTTx\r\n"
        "1g64zOaChNRzbkJ3ltfZjaw33U2m/xaEHQZUnxrm5SbvylWySRBIgRI5q+91xQow\r\n"
        "KEcPLv473zhOml2CQSp1H6WzKMtMUmreUouQK4PeADV+LL36bsMEAEO3gziC4Rwk\r\n"
        "Zr93INHsAaGD+MW2ViQ1QRdWfWyesN0vjhslggc5j8lZbQ06nbiOb23tN3PhWTBs\r\n"
        "R9FwMISweT6HLH0E7omkhbhNIn/yB3xOoB603/pOxPQKmLcLH+1KPiRvvK0Ua2CN\r\n"
        "D9yyf2a1EJgOBWcomx8JsN7RNElgJBe89taBZ0629Ax4Vg7C6Ie7JmWkWZUqAhvQ\r\n"
        "QRI5nDf/ceus0D3KREpU6mW2ixzocgLt62SsZhf0UmKxPz1XzUrtcD6ulfOnNEKF\r\n"
        "kV0lQrxZ00seM2nLXX8AUtdReznF1C5m5SKY0uVQDnLlCcFmQZs03OaChBAZsDtm\r\n"
        "+PVG7GCAUVJhTqguy/MtwJC/VpDfo0Szjx+mIs3/ev7KkYK2/itWsJhOkK62LbCf\r\n"
        "tXqmU39hH8flvwIhAIjSXp7k5p+YAHpkk13Lk2ULKLjbFRz0dt8hfA+trGyhAoIC\r\n"
        "AG8gNHR/58wxkEB78VCK5ww6Dnm6cZBJol5Sfbtbm+WLn0gIiIHbe0+Nw+eR/t1X\r\n"
        "BI469zL3/3PDB91z9V0D6Q8wKbppe8Kq0oJTc18mkwdbOz96ROFnusYkU5MGfxNj\r\n"
        "OYM9PrCr57jlJJpHabtFXrbOMv/FrMu/iSlQyV1V6YbBw3uBtY5bz6tL4aPP9bfe\r\n"
        "8XvLOFJnYuQUZjB3tNgm5eDPMOrl1pYMeKTBQnn2rCnuK7eqaFfboX+3VtCA1frJ\r\n"
        "4s8sX3We3VenfMjaxOUPK6vSYRYTicXUVdl2xj6CRHETlkI03hhloCEnpgumAUBd\r\n"
        "MKdUdeBq9EWtb8niiLKtCWsAt2ozzcIgcRtdVh+0aBrNe1aWEpynOJFxUmAUi2Tx\r\n"
        "ERUlWxRUVKhiROoraAMftfU33qjBKi+ggXb0G5tWRpvAa7eNuMcpmwFUAzIf+acU\r\n"
        "2yU4pyEnyw1MBaDGCh20IpU0bl5DT1M/II9N1LRHT6XbaCvbQUUYVA3qjw5sycSW\r\n"
        "bCqN56meRu7CcBXOnloKIT3MaBuEgszZJFuapcsuRr+eNT/ui1eaZoRvz4uq17Vj\r\n"
        "d1J2PZvVD9XXuouP+028Q6YQRmlUXCBKXULOXw4YSePaOykJ7VeVHulNQnI09M9q\r\n"
        "HiCLok4NaD8n7h5jVXxDHwaybp8j0275TJ0tfY5MtjqCA4ICBgACggIBAJzsDOMS\r\n"
        "KTbr/20d9yGwBdK4o50WOJ+OGDDJWFTtPreTDqbbvq0Hy3HoGHH4w8NKIiaR9VQ6\r\n"
        "uiM2cAdJThZSSTf5raidl1WzmM6+Xzcd4O8WKaivVrZ2ce9N0C5wnJ4nMBQ2NN8J\r\n"
        "6v0kyd+2+Hd9ZMnYChHfhPBBIt7SUYaM9sNNH2ikrgGRQHhkzlB6gFdQeowBTeDH\r\n"
        "CSjKmElJyZC0HI5qsYEnn1wdNSD9BVS4vmF901E1Weo0k0Ew1VLB3uqmGSja65RH\r\n"
        "Z38nwxnOcAnQPedp+BnOXn/es4MToTdtXVdhpExpp5xzMN5cofq3pQzzUHTdBnpJ\r\n"
        "iZcP2ob9xt5Oot+z/he+IaIEn4ttjWsr5BfK3lXvERrdXhCTDYJIEEVK1mNyp29j\r\n"
        "jP7fiCJDZJZ21zLeGeXkVIJA1WOCV4q8RlQ7vCz8497b1omdzqXuFyYo2M1lOd64\r\n"
        "sZPcuedhHDdWfQEsKLRTOf63+hfufW42/KXFtbIHNJt5NgP3oPDqYY+T1mH2Gjdb\r\n"
        "QvfJ/vF8u35oedIlvAhKAHx2W6+5Wj1rOzHsEbdfJs2W+6aICvAFkVmeYTJDRGly\r\n"
        "6YKSY0endDbxrQtzhDKzD4YQxeK05sYQ+ipKDlXvi2gmiVaa6soKPOZo1cmXUqHC\r\n"
        "QEPk1IBNdP9Fx3GpOmbJOijT/ea6RlY+phqu\r\n"
        "-----END PUBLIC KEY-----\r\n";
}

Twinkle* Twinkle::getInstance()
{
    // The instance is created on first use with an UpdateChecker library. The destructor reports
    // its deletion to ShutdownSingleton.
    return ShutdownSingleton<Twinkle>::get ([] { return new Twinkle (std::make_unique<UpdateChecker>()); });
}

Twinkle::Twinkle (std::unique_ptr<UpdateCheckLibrary> libraryToUse) : library (std::move (libraryToUse))
{
}

Twinkle::~Twinkle()
{
    // cleanup only balances an init that completed.
    if (initialised)
        library->cleanup();

    ShutdownSingleton<Twinkle>::instanceDeleted (this);
}

bool Twinkle::isAcceptableAppcast (const juce::URL& appcastUrl)
{
    // The comparison is exact, so any other scheme, including an empty one, fails.
    return appcastUrl.getScheme() == secureScheme;
}

// Checks in order and reports only the first missing option; an empty result means all four are
// set.
juce::String Twinkle::findMissingOption (const Options& given)
{
    if (given.appName.isEmpty())
        return "appName not set";

    if (given.appCompany.isEmpty())
        return "appCompany not set";

    if (given.appVersion.isEmpty())
        return "appVersion not set";

    if (given.dsaPubPem.isEmpty())
        return "dsaPubPem not set";

    return {};
}

juce::String Twinkle::init (const Options& given)
{
    // A second init after success returns success without touching the library, so the first
    // options stay in force.
    if (initialised)
        return {};

    // The scheme is checked first, so a bad URL is reported even when other options are missing
    // too.
    if (! isAcceptableAppcast (given.appcastUrl))
        return "appcastUrl is not https";

    if (const auto missing = findMissingOption (given); missing.isNotEmpty())
        return missing;

    // Options are stored only after validation passes, so a failed init changes nothing and leaves
    // initialised false.
    options = given;
    library->setAppcastUrl (options.appcastUrl.toString (true));
    library->setDsaPubPem (options.dsaPubPem);
    library->setAppDetails (options.appCompany, options.appName, options.appVersion);
    library->setCanShutdownCallback (&Twinkle::canShutdown);
    library->setShutdownRequestCallback (&Twinkle::requestShutdown);
    library->setUpdateCheckInterval (checkIntervalSeconds);
    // The library's init runs only after every setting has been passed to it.
    library->init();
    initialised = true;
    return {};
}

void Twinkle::checkForUpdatesWithUi()
{
    if (initialised)
        library->checkUpdateWithUi();
}

void Twinkle::checkForUpdatesWithoutUi()
{
    if (initialised)
        library->checkUpdateWithoutUi();
}

juce::String Twinkle::getUpdateCheckPublicKey()
{
    // Returns the embedded PEM text unchanged.
    return updateCheckPublicKey;
}

int Twinkle::canShutdown()
{
    return allowShutdown;
}

void Twinkle::requestShutdown()
{
    // Holding the message manager lock lets this callback run on a thread other than the message
    // thread before it asks the application to quit.
    const juce::MessageManagerLock messageLock;
    juce::JUCEApplicationBase::quit();
}
