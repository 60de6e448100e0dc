/*
 * Gathers the host name, the framework's system name and a machine id, which falls back to the
 * host name.
 */
#include "platform/SystemInfo.h"

#include <unistd.h>

namespace
{
constexpr size_t hostNameCapacity = 128;
}

juce::String SystemInfo::getComputerHostName()
{
    char buffer[hostNameCapacity] = {};

    // One byte short of the buffer, so its zeroed last byte still ends a name cut short.
    if (gethostname (buffer, hostNameCapacity - 1) != 0)
        return {};

    return juce::String::fromUTF8 (buffer);
}

juce::String SystemInfo::getOperatingSystemName()
{
    return juce::SystemStats::getOperatingSystemName();
}

juce::String SystemInfo::readMachineId()
{
    for (const auto* path : { "/etc/machine-id", "/var/lib/dbus/machine-id" })
    {
        const auto id = juce::File (path).loadFileAsString().trim();
        if (id.isNotEmpty())
            return id;
    }

    return getComputerHostName();
}
