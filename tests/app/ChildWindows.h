#pragma once

namespace zentrova::test
{
/** How many windows the X server holds inside the window, asked over a connection of the test's
    own: what the server shows, whatever the framework's components say. -1 when it cannot tell. */
int countChildWindows (unsigned long window);
}
