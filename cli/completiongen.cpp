// Writes the completion script of kalderyn-cli for one shell on standard output; run
// at build time. usage: kalderyn-cli-completion bash|zsh|fish
#include "completions.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::string script = argc == 2 ? kalderyn::cli::completionScript(argv[1]) : std::string();
    if (script.empty()) {
        std::cerr << "usage: kalderyn-cli-completion bash|zsh|fish\n";
        return 2;
    }
    std::cout << script;
    return std::cout.flush() ? 0 : 1;
}
