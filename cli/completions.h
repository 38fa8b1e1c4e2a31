// The shells' completions of kalderyn-cli, made from its table of options at build
// time, so that they offer what --help lists and nothing else.
#pragma once

#include <string>

namespace kalderyn::cli {

// The completion script for shell ("bash", "zsh" or "fish"); empty for another.
std::string completionScript(const std::string& shell);

} // namespace kalderyn::cli
