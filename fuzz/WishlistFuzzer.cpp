#include "catalogue/WishlistManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

// A list read, saved and read again is the same list; an added id never splits into others.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto file = fuzzsupport::freshFolder ("wishlist").getChildFile (WishlistManager::fileName);
    fuzzsupport::writeFile (file, data, size);

    WishlistManager wishlist (file);
    wishlist.add (fuzzsupport::textOf (data, size).fromFirstOccurrenceOf ("\n", false, false));

    if (WishlistManager (file).getIds() != wishlist.getIds())
        fuzzsupport::fail ("wishlist reads back differently");

    return 0;
}
