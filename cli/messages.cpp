/*
 * Turns errors, and the outcome of keeping a result, into text in the language asked for. The
 * run-time's wording is French: it goes through errorText to be translated or, for a failed
 * conversion, has its French ending swapped for an English one.
 */
#include "messages.h"

#include "terminaltext.h"

#include "core/errors.h"
#include "core/systemtext.h"

#include <string_view>

namespace kalderyn::cli {

namespace {

// Matched byte for byte, leading blank included, against the end of what(); any other wording is
// returned untouched.
constexpr std::string_view notAReal = " n'est pas une valeur à virgule flottante correcte";

} // namespace

std::string errorText(const std::string& frenchText, core::Language language)
{
    return core::systemText(frenchText, core::spoken(language));
}

std::string errorMessage(const std::exception& error, core::Language language)
{
    if (const auto* io = dynamic_cast<const core::IoError*>(&error)) {
        if (language == core::English)
            return core::say(core::texts::ErrorAtPath, language, {errorText(io->text(), language), io->path()});
        return error.what();
    }
    const std::string text = error.what();
    if (language == core::English && dynamic_cast<const core::ConvertError*>(&error) && text.ends_with(notAReal))
        return text.substr(0, text.size() - notAReal.size()) + " is not a valid floating-point value";
    return text;
}

std::string writeFailureText(const std::string& frenchText, const std::string& path, core::Language language)
{
    return core::say(core::texts::ErrorAtPath, language,
                     {terminalText(errorText(frenchText, language)), terminalText(path)});
}

std::string keepOutcomeText(const core::KeepOutcome& outcome, core::Language language)
{
    std::string text;
    // Both parts may be present, or neither: an empty result means there is nothing to tell.
    if (!outcome.movedAside.empty())
        text +=
            terminalText(core::movedAsideText(outcome.movedAside, outcome.damaged, language, outcome.salvage)) + "\n";
    if (outcome.problem != core::StoreProblem::None)
        text += core::notKeptText(outcome.problem, language) + "\n";
    return text;
}

} // namespace kalderyn::cli
