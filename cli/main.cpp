// kalderyn-cli: the measurement of the window program, run from a terminal or a script.
#include "drivelist.h"
#include "drivetests.h"
#include "history.h"
#include "localetext.h"
#include "messages.h"
#include "options.h"
#include "session.h"
#include "signalhold.h"
#include "surface.h"
#include "terminaltext.h"

#include "core/catalogue.h"
#include "core/commun.h"
#include "platform/blockdevice.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/medium.h"
#include "platform/mounts.h"
#include "platform/offthread.h"
#include "platform/outputfile.h"
#include "platform/resultstore.h"
#include "platform/settings.h"
#include "platform/syslocale.h"
#include "platform/tickclock.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>

using namespace kalderyn;

namespace {

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Checked before a run: a missing folder would otherwise list as an empty one and
// the user would be told that nothing could be timed.
std::string folderProblem(const std::string& path)
{
    return platform::folderProblem(path);
}

// Standard output is a terminal whose locale writes UTF-8: block characters show there.
bool utf8Terminal()
{
    if (isatty(STDOUT_FILENO) != 1)
        return false;
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    ::freelocale(locale);
    return utf8;
}

// How the progress is drawn on standard error: not at all when it is not a terminal,
// and without escape sequences on a terminal that takes none (TERM unset or dumb) or
// when NO_COLOR is set to anything.
cli::StatusLine statusLine()
{
    if (isatty(STDERR_FILENO) != 1)
        return cli::StatusLine::None;
    const char* term = std::getenv("TERM");
    const char* noColor = std::getenv("NO_COLOR");
    if (!term || !*term || std::strcmp(term, "dumb") == 0 || (noColor && *noColor))
        return cli::StatusLine::Plain;
    return cli::StatusLine::Escapes;
}

// In a locale whose character set is not UTF-8, what is written through stream is
// converted to that set from here on. The streams' own buffers are kept to be put back.
class LocaleStream {
public:
    explicit LocaleStream(std::ostream& stream) : m_stream(stream) {}
    ~LocaleStream()
    {
        if (m_converting) {
            m_stream.flush();
            m_stream.rdbuf(m_original);
        }
    }
    LocaleStream(const LocaleStream&) = delete;
    LocaleStream& operator=(const LocaleStream&) = delete;

    void convertTo(const std::string& charset)
    {
        if (m_converting || charset.empty() || cli::isUtf8Charset(charset))
            return;
        auto converter = std::make_unique<cli::CharsetConverter>(charset);
        if (!converter->valid())
            return;
        m_stream.flush();
        m_original = m_stream.rdbuf();
        m_converting = std::make_unique<cli::ConvertingStreambuf>(m_original, std::move(converter));
        m_stream.rdbuf(m_converting.get());
    }

private:
    std::ostream& m_stream;
    std::streambuf* m_original = nullptr;
    std::unique_ptr<cli::ConvertingStreambuf> m_converting;
};

// The window program's choice of test source: the folder media beside the program
// when it exists, else the volume that holds the current folder.
bool resolveDefaultSource(cli::Options& options)
{
    const auto language = static_cast<core::Language>(options.language);
    const std::string exe = platform::executablePath();
    if (!exe.empty()) {
        const std::string media = exe.substr(0, exe.rfind('/') + 1) + "media";
        if (isFolder(media)) {
            options.source = cli::Options::Source::Folder;
            options.path = media;
            options.mediaFolder = true;
            std::cerr << core::say(core::texts::MediaFolderBeside, language, {cli::terminalText(media)}) << '\n';
            return true;
        }
    }
    const std::string mountPoint = platform::mountPointOf(".");
    if (mountPoint.empty()) {
        std::cerr << core::say(core::texts::ErrorAtPath, language,
                               {cli::errorText(platform::PathNotFoundText, language), "."})
                  << '\n';
        return false;
    }
    options.source = cli::Options::Source::Search;
    options.path = mountPoint;
    std::cerr << core::say(core::texts::NoMediaFolderBeside, language, {cli::terminalText(mountPoint)}) << '\n';
    return true;
}

// The language of everything said: --lang, else the window program's saved choice,
// else the locale's. Set before the arguments are read, so that a command line that
// cannot be read is answered in it too.
core::Language language = core::French;

// The drive's tests stop at the next zone or read on Ctrl-C (or SIGTERM, SIGHUP), and
// what was measured until then is written, marked as cut short; a second one ends the
// program at once, even while the kernel holds a read or a look-up of the volume.
int runDriveTestsStoppable(const cli::Options& options, char separator)
{
    std::stop_source stop;
    const cli::SignalStop signalStop(stop);
    platform::MediumDriveTester tester;
    const int status = cli::runDriveTests(options, tester, language, separator, std::cout, std::cerr, statusLine(),
                                          stop.get_token(), [&](core::StoredResult& result) {
                                              std::vector<std::string> places;
                                              if (!result.mountPoint.empty())
                                                  places.push_back(result.mountPoint);
                                              return platform::keepFinishedTest(result, places);
                                          });
    // Stopped by the user: what was measured is written, marked cut, and the status says
    // so as a shell does for a command ended by Ctrl-C (128 + SIGINT).
    if (stop.stop_requested() && (status == cli::ExitMeasured || status == cli::ExitNotTimed))
        return cli::ExitStopped;
    return status;
}

int runCli(int argc, char** argv, LocaleStream& out, LocaleStream& err)
{
    // The text goes out in the locale's character set; a JSON document stays UTF-8,
    // as JSON is, and so does a plot written to standard output (--curve -).
    const std::string charset = cli::localeCharset();
    err.convertTo(charset);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const core::Language languageAsked = cli::languageArgument(args);
    language = languageAsked != core::NoLanguage ? languageAsked
                                                 : static_cast<core::Language>(platform::savedOrLocaleLanguage());

    cli::Options options;
    try {
        options = cli::parseOptions(args);
    } catch (const cli::UsageError& e) {
        std::cerr << "kalderyn-cli: " << cli::terminalText(e.text(language)) << '\n'
                  << cli::usageText(language) << core::say(core::texts::MoreInHelp, language) << '\n';
        return cli::ExitBadArguments;
    }
    // --help and --version end the reading: a --lang after them still counts.
    if (!options.languageGiven)
        options.language = options.help || options.version || languageAsked == core::NoLanguage
                               ? language
                               : platform::savedOrLocaleLanguage();
    language = static_cast<core::Language>(options.language);
    if (!options.json && options.curvePath != "-")
        out.convertTo(charset);
    if (options.help) {
        std::cout << cli::helpText(language);
        return cli::ExitMeasured;
    }
    if (options.version) {
        std::cout << "kalderyn-cli " KALDERYN_VERSION "\n";
        return cli::ExitMeasured;
    }

    const char separator = platform::localeDecimalSeparator();
    if (options.command != cli::Options::Command::Measure)
        return cli::runHistoryCommand(options, separator,
                                      {platform::storeLocation(), platform::writeOwnFile, utf8Terminal()}, std::cout,
                                      std::cerr);
    if (options.list)
        return cli::writeDriveList(platform::testableDrives(), language, options.json, std::cout);
    if (options.surface || options.surfaceOnly)
        return cli::runSurface(options, language, separator, std::cout, std::cerr, statusLine(),
                               [](core::StoredResult& result) {
                                   std::vector<std::string> places;
                                   if (!result.mountPoint.empty())
                                       places.push_back(result.mountPoint);
                                   return platform::keepFinishedTest(result, places);
                               });
    if (options.scan || options.access)
        return runDriveTestsStoppable(options, separator);
    if (options.source == cli::Options::Source::Default && !resolveDefaultSource(options))
        return cli::ExitIoError;

    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    const core::VolumeProbes probes{platform::bytesDeliveredBehind, platform::allocatedBytes};
    cli::Session session(
        options, separator,
        cli::Services{lister, reader, clock, folderProblem, probes, platform::writeOwnFile, platform::keepFinishedTest},
        std::cout, std::cerr, statusLine(), utf8Terminal());
    return session.run();
}

// The run, its streams flushed and put back when it returns.
int runMain(int argc, char** argv)
{
    int status = cli::ExitIoError;
    LocaleStream out(std::cout);
    LocaleStream err(std::cerr);
    try {
        status = runCli(argc, argv, out, err);
    } catch (const std::exception& e) {
        std::cerr << cli::terminalText(cli::errorMessage(e, language)) << '\n';
        return cli::ExitIoError;
    }
    // A result that could not be written is not a result.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << core::say(core::texts::StandardOutputNotWritten, language) << '\n';
        return cli::ExitIoError;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any other thread: every thread started after keeps the signals blocked.
    cli::watchSignals();
    const int status = runMain(argc, argv);
    // A look-up of the medium left waiting on a volume that does not answer (a stopped
    // FUSE server) still holds its thread in the kernel: end without exit()'s handlers.
    if (platform::offThreadsRunning() > 0) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
