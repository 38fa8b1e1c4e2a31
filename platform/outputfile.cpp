/*
 * Turns a path and its content into one call of replaceFile and its outcome into a text to show,
 * empty on success. The two public functions differ only in how they fill the Replacement, with a
 * ready string or a stream of pieces; writeWith then opens the folder, runs the replacement and
 * translates a failure.
 */
#include "outputfile.h"

#include "filereader.h"
#include "folderchain.h"
#include "replacefile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace kalderyn::platform {

namespace {

std::string writeWith(const std::string& path, const Replacement& replacement);

} // namespace

std::string writeOwnFile(const std::string& path, const std::string& content)
{
    Replacement replacement;
    // The lambda holds content by reference, which is sound because replacement does not outlive
    // this call.
    replacement.make = [&content](const std::string&) { return std::optional<std::string>(content); };
    return writeWith(path, replacement);
}

std::string writeOwnFileStreamed(const std::string& path,
                                 const std::function<void(const std::function<void(std::string_view)>& put)>& stream)
{
    Replacement replacement;
    // With stream set, make is not called. The stream may run twice: if the nameless temporary is
    // written but cannot be linked in, a named one is written from the start, so it must give the
    // same pieces again.
    replacement.stream = stream;
    return writeWith(path, replacement);
}

namespace {

std::string writeWith(const std::string& path, const Replacement& replacement)
{
    const auto slash = path.rfind('/');
    const std::string folderPath =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in '/' leaves no name: "curves/" splits into "curves" and "".
    if (name.empty())
        return OutputIsFolderText;

    int fd;
    do
        fd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return ioErrorText(errno);
    const Descriptor folder(fd);

    const std::optional<ReplaceFailure> failure = replaceFile(folder.get(), folderPath, name, replacement);
    if (!failure)
        return {};
    switch (failure->kind) {
    case ReplaceFailure::Link:
        return OutputIsLinkText;
    case ReplaceFailure::DanglingLink:
        return OutputDanglingLinkText;
    case ReplaceFailure::Descriptor:
        return OutputDescriptorText;
    case ReplaceFailure::Folder:
        return OutputIsFolderText;
    case ReplaceFailure::NotRegular:
        return OutputNotRegularText;
    // This kind and TooLarge carry no errno of their own, so one is chosen here to get the
    // system's wording.
    case ReplaceFailure::ReadOnly:
        return ioErrorText(EACCES);
    case ReplaceFailure::TooLarge:
        return ioErrorText(EFBIG);
    case ReplaceFailure::System:
        break;
    }
    // An exhausted quota reads as a full disk.
    return failure->error == ENOSPC || failure->error == EDQUOT ? std::string(DiskFullText)
                                                                : ioErrorText(failure->error);
}

} // namespace

} // namespace kalderyn::platform
