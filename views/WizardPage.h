#pragma once

#include "views/Wizard.h"

/** One page of a wizard. */
class WizardPage
{
public:
    explicit WizardPage (Wizard& owner) : wizard (owner) {}
    virtual ~WizardPage() = default;

    virtual void back() { wizard.back(); }
    /** Clears the page's fields. */
    virtual void reset() {}

protected:
    Wizard& wizard;
};
