/*
 * Finds where volumes are mounted by two routes: climbing a path's folders while their device
 * number stays the same, or parsing the text of the kernel's mount table. parseMountInfo serves
 * both mountTable, which reads that text afresh at each call, and MountPoints, which keeps one
 * descriptor open and rebuilds its two indexes when poll reports a change. Both queries of
 * MountPoints take its mutex and refresh before they look anything up. Locating the running
 * executable stands apart from the rest.
 */
#include "mounts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace kalderyn::platform {

namespace {

// The mount table writes space, tab, newline and backslash in names as \ooo.
std::string unescaped(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The three digits must lie inside field, hence i + 3 < size. In "a\040b" i is 1 and octal
        // 040 is 32, which gives "a b". A backslash without three octal digits after it is copied
        // as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool readNumber(const std::string& text, unsigned& number)
{
    // Nine digits at most keep the value within a 32-bit unsigned, and the digits-only test keeps
    // stoul from throwing or accepting a sign.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = static_cast<unsigned>(std::stoul(text));
    return true;
}

} // namespace

std::vector<MountEntry> parseMountInfo(const std::string& text)
{
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
        std::istringstream fields(line);
        MountEntry entry;
        std::string parentId, number, root, mountPoint, options, field;
        if (!(fields >> entry.mountId >> parentId >> number >> root >> mountPoint >> options))
            continue;
        const std::size_t colon = number.find(':');
        if (colon == std::string::npos || !readNumber(number.substr(0, colon), entry.major) ||
            !readNumber(number.substr(colon + 1), entry.minor))
            continue;
        // Optional fields up to the lone "-".
        while (fields >> field && field != "-") {
        }
        std::string fsType, source;
        // When the line ends before a lone "-", field still holds something else, so a cut line is
        // dropped here.
        if (field != "-" || !(fields >> fsType))
            continue;
        fields >> source; // may be missing
        // Unescaped only after the split: a space decoded earlier would break one name into two
        // fields.
        entry.root = unescaped(root);
        entry.mountPoint = unescaped(mountPoint);
        entry.fsType = unescaped(fsType);
        entry.source = unescaped(source);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<MountEntry> deviceMount(const std::vector<MountEntry>& table, unsigned major, unsigned minor,
                                      const std::function<bool(const MountEntry&)>& accept)
{
    for (const MountEntry& entry : table)
        if (entry.major == major && entry.minor == minor && (!accept || accept(entry)))
            return entry;
    return std::nullopt;
}

std::vector<MountEntry> mountTable()
{
    std::ifstream file("/proc/self/mountinfo");
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return parseMountInfo(text.str());
}

std::string mountPointOf(const std::string& path)
{
    if (path.empty())
        return {};
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return {};
    std::string current = real.get();

    struct stat st {};
    if (::stat(current.c_str(), &st) != 0)
        return {};
    const dev_t device = st.st_dev;

    // realpath leaves no "." or ".." and no link, so the parent is the text before the last '/'.
    while (current != "/") {
        const std::size_t slash = current.rfind('/');
        const std::string parent = slash == 0 ? std::string("/") : current.substr(0, slash);
        struct stat up {};
        // With /mnt/usb on one device and /mnt on another, /mnt/usb/photos climbs to /mnt/usb and
        // stops. A parent that cannot be examined also ends the climb, and the folder reached so
        // far is the answer.
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != device)
            break;
        current = parent;
    }
    return current;
}

// The kernel tracks changes per open descriptor, so this one is kept for the object's life. If it
// cannot be opened, both indexes stay empty and both queries answer false.
MountPoints::MountPoints() : m_fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountPoints::~MountPoints()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Call it with m_mutex held: it rewrites both indexes.
void MountPoints::refreshIfChanged()
{
    if (m_fd < 0)
        return;
    if (m_read) {
        // A zero timeout makes this a mere question, so an unchanged table costs one system call
        // and no parsing.
        pollfd changed{m_fd, POLLPRI, 0};
        if (::poll(&changed, 1, 0) <= 0 || !(changed.revents & (POLLPRI | POLLERR)))
            return;
    }
    // Read from its start; reading it whole clears the mark.
    std::string text;
    char buffer[8192];
    // pread with its own offset starts each refresh at byte 0, wherever the last one ended.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    m_points.clear();
    m_parents.clear();
    for (const MountEntry& entry : parseMountInfo(text)) {
        const std::string& point = entry.mountPoint;
        if (point.size() < 2 || point.front() != '/')
            continue; // "/" lies inside no folder
        m_points[point] = {entry.major, entry.minor};
        const std::size_t slash = point.rfind('/');
        // "/mnt/usb" records "/mnt", and "/mnt" records "/".
        m_parents.insert(slash == 0 ? std::string("/") : point.substr(0, slash));
    }
    m_read = true;
}

bool MountPoints::holdsMountPoint(const std::string& folder)
{
    const std::lock_guard lock(m_mutex);
    refreshIfChanged();
    return m_parents.count(folder) != 0;
}

bool MountPoints::isMountPoint(const std::string& folder, const std::string& name, unsigned major, unsigned minor)
{
    const std::lock_guard lock(m_mutex);
    refreshIfChanged();
    const auto found = m_points.find(folder == "/" ? "/" + name : folder + "/" + name);
    // Only strings and numbers are compared, so the entry itself is never examined.
    return found != m_points.end() && found->second != std::pair<unsigned, unsigned>(major, minor);
}

std::string executablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long name silently and adds no terminator, so only a count below the
        // buffer's size proves the name whole.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2); // the name may have been cut
    }
}

} // namespace kalderyn::platform
