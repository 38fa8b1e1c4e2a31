// What kalderyn-cli says that the language table does not hold: the run-time's error
// texts and the program's own messages, in the language in force.
#pragma once

#include "core/catalogue.h"
#include "core/stored.h"

#include <exception>
#include <string>

namespace kalderyn::cli {

// One of the run-time's French error texts (the file reader's, the folder lister's)
// in language; a text that is not known stays as it is.
std::string errorText(const std::string& frenchText, core::Language language);

// A file that could not be written, as a terminal shows it: the run-time's text and
// the path, their control characters replaced ("<text> : <path>" in French,
// "<text>: <path>" in English).
std::string writeFailureText(const std::string& frenchText, const std::string& path, core::Language language);

// An error that ended the program, as standard error shows it: an input/output
// error's text and path ("<text> : <path>" in French, "<text>: <path>" in English),
// a conversion's text, or what() of any other.
std::string errorMessage(const std::exception& error, core::Language language);

// What keeping a finished test found, as standard error shows it: the store moved
// aside, the result not kept and why; nothing when it was kept quietly. Names are made
// safe for a terminal.
std::string keepOutcomeText(const core::KeepOutcome& outcome, core::Language language);

} // namespace kalderyn::cli
