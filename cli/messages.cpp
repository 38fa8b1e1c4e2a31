#include "messages.h"

#include "terminaltext.h"

#include "core/commun.h"
#include "core/errors.h"
#include "core/systemtext.h"

#include <string_view>

namespace kalderyn::cli {

namespace {

constexpr std::string_view notAReal = " n'est pas une valeur à virgule flottante correcte";

} // namespace

std::string say(const Message& message, int language)
{
    return language == core::English ? message.english : message.french;
}

std::string errorText(const std::string& frenchText, int language)
{
    return core::systemText(frenchText, language == core::English ? core::English : core::French);
}

std::string errorMessage(const std::exception& error, int language)
{
    if (const auto* io = dynamic_cast<const core::IoError*>(&error)) {
        if (language == core::English)
            return errorText(io->text(), language) + ": " + io->path();
        return error.what();
    }
    const std::string text = error.what();
    if (language == core::English && dynamic_cast<const core::ConvertError*>(&error) && text.ends_with(notAReal))
        return text.substr(0, text.size() - notAReal.size()) + " is not a valid floating-point value";
    return text;
}

std::string writeFailureText(const std::string& frenchText, const std::string& path, int language)
{
    return terminalText(errorText(frenchText, language)) + (language == core::English ? ": " : " : ") +
           terminalText(path);
}

} // namespace kalderyn::cli
