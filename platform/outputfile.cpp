#include "outputfile.h"

#include "filereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kalderyn::platform {

std::string writeOwnFile(const std::string& path, const std::string& content)
{
    // Non-blocking so that a FIFO cannot hold the program before it is refused.
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ELOOP ? "Le fichier est un lien : il n'est pas écrit" : ioErrorText(errno);

    std::string failure;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        failure = ioErrorText(errno);
    else if (!S_ISREG(st.st_mode))
        failure = "Ce n'est pas un fichier ordinaire : il n'est pas écrit";
    else if (::ftruncate(fd, 0) != 0)
        failure = ioErrorText(errno);
    for (std::size_t done = 0; failure.empty() && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = errno == ENOSPC ? "Disque plein" : ioErrorText(errno);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && failure.empty() && errno != EINTR)
        failure = ioErrorText(errno);
    return failure;
}

} // namespace kalderyn::platform
