#include "launcher.h"

#include "desktopentry.h"

#include "core/cmdline.h"

#include <optional>
#include <string>
#include <vector>

namespace kalderyn::platform {

namespace {

// The shell's code for a failure to start a program.
int launchCode(const GError* error)
{
    if (!error || error->domain != G_SPAWN_ERROR)
        return core::LaunchOtherError;
    switch (error->code) {
    case G_SPAWN_ERROR_NOENT:
        return core::LaunchFileNotFound;
    case G_SPAWN_ERROR_CHDIR:
        return core::LaunchPathNotFound;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
    case G_SPAWN_ERROR_ISDIR:
        return core::LaunchAccessDenied;
    default:
        return core::LaunchOtherError;
    }
}

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// The program an entry starts: the first word of its command line as the desktop entry
// rules split it (quotes taken off, so "/opt/My App/browser" is one word), else GIO's
// own answer.
std::string programOf(GAppInfo* info)
{
    if (const char* commandLine = g_app_info_get_commandline(info)) {
        if (const std::optional<std::vector<std::string>> words = shellWords(commandLine))
            return words->front();
    }
    return text(g_app_info_get_executable(info));
}

LaunchResult launchEntry(GAppInfo* info, const std::string& address)
{
    LaunchResult result{core::LaunchSucceeded, programOf(info)};
    // GIO starts the program through a helper of its own, which cannot tell it that
    // the program is gone: that is seen here.
    char* program = g_find_program_in_path(result.program.c_str());
    if (!program) {
        result.code = core::LaunchFileNotFound;
        return result;
    }
    g_free(program);
    GAppLaunchContext* context = g_app_launch_context_new();
    GList addresses{const_cast<char*>(address.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    if (!g_app_info_launch_uris(info, &addresses, context, &error)) {
        result.code = launchCode(error);
        g_clear_error(&error);
    }
    g_object_unref(context);
    return result;
}

int spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    // Not waited for: GLib lets the program go on its own.
    if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error))
        return core::LaunchSucceeded;
    const int code = launchCode(error);
    g_clear_error(&error);
    return code;
}

} // namespace

LaunchResult ProcessLauncher::launch(const Browser& browser, const std::string& address)
{
    if (browser.entry)
        return launchEntry(browser.entry->info, address);
    LaunchResult result{core::LaunchFileNotFound, {}};
    for (const std::vector<std::string>& words : browser.commands) {
        const std::vector<std::string> arguments = core::withAddress(words, address);
        result.program = arguments.front();
        result.code = spawn(arguments);
        if (!core::launchFailed(result.code))
            break;
    }
    return result;
}

} // namespace kalderyn::platform
