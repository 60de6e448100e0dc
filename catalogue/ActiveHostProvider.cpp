/*
 * Holds the registered provider in one function-local static pointer that setCurrent overwrites
 * and getCurrent reads.
 */
#include "catalogue/ActiveHostProvider.h"

namespace
{
ActiveHostProvider*& currentProvider()
{
    static ActiveHostProvider* provider = nullptr;
    return provider;
}
}

ActiveHostProvider::~ActiveHostProvider()
{
    // Clears only its own registration, so a newer registered provider stays in place.
    if (currentProvider() == this)
        currentProvider() = nullptr;
}

ActiveHostProvider* ActiveHostProvider::getCurrent()
{
    return currentProvider();
}

void ActiveHostProvider::setCurrent (ActiveHostProvider* provider)
{
    currentProvider() = provider;
}
