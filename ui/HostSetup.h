#pragma once

#include <juce_core/juce_core.h>

class ApplicationManager;
class Resolume;

/** Start-up choice of the active host when none is stored: the only host, else the first
    generation-7 host, else the first generation-6 host. */
void chooseActiveApplication (ApplicationManager& applications);

/** Adds the program's plug-in folder to one host's preferences unless that is not possible now;
    logs the outcome. An error text, empty on success. */
juce::String configureHost (Resolume& host);

/** After a sign-in: configures every idle host that is not configured yet, and asks the user to
    close the running ones, configuring them once they have stopped. */
void configureHosts (ApplicationManager& applications);
