#include "syslocale.h"

#include <clocale>
#include <cstring>

namespace kalderyn::platform {

char localeDecimalSeparator()
{
    std::setlocale(LC_ALL, ""); // on failure the current locale stays, and with it its separator
    const std::lconv* conv = std::localeconv();
    const char* point = conv ? conv->decimal_point : nullptr;
    if (!point || std::strlen(point) != 1)
        return '.'; // none, or a character of several bytes that the number texts cannot hold
    const char c = point[0];
    // A digit, a space or a byte outside ASCII would make the texts unreadable or unparsable.
    if (c <= ' ' || c >= 0x7f || (c >= '0' && c <= '9'))
        return '.';
    return c;
}

} // namespace kalderyn::platform
