// The user's decimal separator, read once at start.
#pragma once

namespace kalderyn::platform {

// Sets the C library's locale from the environment and returns its decimal
// separator ('.' when the locale's separator is not a single byte).
char localeDecimalSeparator();

} // namespace kalderyn::platform
