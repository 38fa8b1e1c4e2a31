// The desktop entry behind a Browser, for the look-up and the launcher only: the
// windows never see GIO.
#pragma once

#include "browser.h"

#include <gio/gio.h>

namespace kalderyn::platform {

struct DesktopEntry {
    explicit DesktopEntry(GAppInfo* owned) : info(owned) {}
    DesktopEntry(const DesktopEntry&) = delete;
    DesktopEntry& operator=(const DesktopEntry&) = delete;
    ~DesktopEntry() { g_object_unref(info); }

    GAppInfo* info;
};

// Whether an application can be given a web address: its command line takes
// addresses (%u or %U), not only files (%f, %F) or nothing, it does not run in a
// terminal, and its entry is not hidden (Hidden=true: deleted by the user).
bool opensAddresses(GAppInfo* info);

} // namespace kalderyn::platform
