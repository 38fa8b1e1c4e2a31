// The run-time's error texts (the file reader's, the folder lister's, the device's) in the
// language of the program's texts: the platform gives them in French, and an English
// sentence never holds a French one.
#pragma once

#include "catalogue.h"

#include <string>
#include <string_view>

namespace kalderyn::core {

// frenchText in language; a text that is not known stays as it is.
std::string systemText(std::string_view frenchText, Language language);

} // namespace kalderyn::core
