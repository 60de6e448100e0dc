/*
 * Keeps the registered installer in a function-local static. The destructor of the registered
 * object clears it, so getCurrent gives null rather than a destroyed object.
 */
#include "catalogue/BundleInstaller.h"

namespace
{
BundleInstaller*& currentInstaller()
{
    static BundleInstaller* installer = nullptr;
    return installer;
}
}

BundleInstaller::~BundleInstaller()
{
    if (currentInstaller() == this)
        currentInstaller() = nullptr;
}

BundleInstaller* BundleInstaller::getCurrent()
{
    return currentInstaller();
}

void BundleInstaller::setCurrent (BundleInstaller* installer)
{
    currentInstaller() = installer;
}
