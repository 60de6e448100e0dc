/*
 * Builds the comparable version from major, minor and micro; revision is left out.
 */
#include "catalogue/InstalledApplication.h"

Version InstalledApplication::getVersion() const
{
    return { majorVersion, minorVersion, microVersion };
}
