#include "browser.h"

#include "desktopentry.h"

#include "core/cmdline.h"

#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <cstring>

namespace kalderyn::platform {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, ObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using OwnedText = std::unique_ptr<char, GFree>;

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// Whether the entry says it opens web pages itself, in its MimeType key or by an
// association of the desktop's.
bool claimsHtml(GAppInfo* info, GList* recommended)
{
    if (const char* const* types = g_app_info_get_supported_types(info)) {
        for (; *types; ++types)
            if (std::strcmp(*types, "text/html") == 0 || std::strcmp(*types, "application/xhtml+xml") == 0)
                return true;
    }
    for (GList* item = recommended; item; item = item->next)
        if (g_app_info_equal(info, G_APP_INFO(item->data)))
            return true;
    return false;
}

// The default application for text/html when it can open an address, else the first
// of those that say they open text/html themselves (not as a kind of text/plain, as
// text editors do) and can.
AppInfoPtr htmlViewer()
{
    GList* recommended = g_app_info_get_recommended_for_type("text/html");
    AppInfoPtr chosen(g_app_info_get_default_for_type("text/html", FALSE));
    if (chosen && !(opensAddresses(chosen.get()) && claimsHtml(chosen.get(), recommended)))
        chosen.reset();
    for (GList* item = recommended; item && !chosen; item = item->next) {
        GAppInfo* info = G_APP_INFO(item->data);
        if (opensAddresses(info))
            chosen.reset(G_APP_INFO(g_object_ref(info)));
    }
    g_list_free_full(recommended, g_object_unref);
    return chosen;
}

bool hasCommandLine(GAppInfo* info)
{
    const char* commandLine = g_app_info_get_commandline(info);
    return commandLine && *commandLine;
}

// The desktop's default handler for http addresses; when it cannot be given an address
// (hidden, files only, in a terminal), the next application that says it handles them
// and can. A default without a command line is kept: the look-up reports it.
AppInfoPtr httpHandler()
{
    AppInfoPtr chosen(g_app_info_get_default_for_uri_scheme("http"));
    if (chosen && (!hasCommandLine(chosen.get()) || opensAddresses(chosen.get())))
        return chosen;
    chosen.reset();
    GList* handlers = g_app_info_get_recommended_for_type("x-scheme-handler/http");
    for (GList* item = handlers; item && !chosen; item = item->next) {
        GAppInfo* info = G_APP_INFO(item->data);
        if (hasCommandLine(info) && opensAddresses(info))
            chosen.reset(G_APP_INFO(g_object_ref(info)));
    }
    g_list_free_full(handlers, g_object_unref);
    return chosen;
}

} // namespace

bool opensAddresses(GAppInfo* info)
{
    if (!g_app_info_supports_uris(info))
        return false;
    if (!G_IS_DESKTOP_APP_INFO(info))
        return true;
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(info);
    return !g_desktop_app_info_get_is_hidden(entry) && !g_desktop_app_info_get_boolean(entry, "Terminal");
}

std::optional<std::vector<std::string>> shellWords(const std::string& command)
{
    gint count = 0;
    gchar** words = nullptr;
    if (command.find('\0') != std::string::npos || !g_shell_parse_argv(command.c_str(), &count, &words, nullptr))
        return std::nullopt;
    std::vector<std::string> result(words, words + count);
    g_strfreev(words);
    if (result.empty())
        return std::nullopt;
    return result;
}

Browser GioBrowserSource::lookUp()
{
    Browser browser;
    AppInfoPtr info = httpHandler();
    if (!info)
        info = htmlViewer();
    if (info) {
        const char* commandLine = g_app_info_get_commandline(info.get());
        if (!commandLine || !*commandLine)
            throw BrowserLookupError("no command line for " + text(g_app_info_get_id(info.get())));
        browser.command = commandLine;
        browser.entry = std::make_shared<const DesktopEntry>(info.release());
        return browser;
    }

    const std::string variable = text(std::getenv("BROWSER"));
    for (const std::string& command : core::browserVariableCommands(variable)) {
        std::optional<std::vector<std::string>> words = shellWords(command);
        if (!words)
            continue;
        const OwnedText program(g_find_program_in_path(words->front().c_str()));
        if (program)
            browser.commands.push_back(std::move(*words));
    }
    if (!browser.commands.empty()) {
        browser.command = variable;
        return browser;
    }

    const OwnedText fallback(g_find_program_in_path("x-www-browser"));
    if (fallback) {
        browser.command = fallback.get();
        browser.commands.push_back({fallback.get()});
    }
    return browser;
}

} // namespace kalderyn::platform
