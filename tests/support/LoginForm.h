/*
 * Builds the ordered fields of the login form: a fixed system label and application version,
 * machine details read at call time from the platform helpers so they match what the program sends
 * on this machine, then the given username and password.
 */
#pragma once

#include "platform/MachineFingerprint.h"
#include "platform/MachineIdentifier.h"
#include "platform/SystemInfo.h"

#include <string>
#include <utility>
#include <vector>

namespace zentrova::test
{
/** The form body the token endpoint must receive, in order. */
inline std::vector<std::pair<std::string, std::string>> expectedLoginForm (const std::string& username,
                                                                           const std::string& password)
{
    /* The pairs are listed in the order the token endpoint expects them. */
    return { { "system_os", "win64" },
             { "system_version", SystemInfo::getOperatingSystemName().toStdString() },
             { "system_name", SystemInfo::getComputerHostName().toStdString() },
             { "system_hash", MachineFingerprint::get().toStdString() },
             { "machine_id", MachineIdentifier::get().toStdString() },
             { "app_version", "1.0.103" },
             { "username", username },
             { "password", password } };
}
}
