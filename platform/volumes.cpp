/*
 * Builds the drive list from the mount table and holds the rules that filter, classify and print
 * each mount. MountedVolumes starts a detached thread per volume, waits briefly for the answers
 * and lists the silent volumes as such. Unfinished questions are carried from one call of
 * volumes() to the next in m_questions. That map has no lock of its own, so calls on one object
 * must not overlap.
 */
#include "volumes.h"

#include "mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace kalderyn::platform {

namespace {

bool isAtOrBelow(std::string_view path, std::string_view folder)
{
    // The character after the prefix must be a slash: "/media/usb" is below "/media", but
    // "/mediaX" is not. folder is given without a trailing slash.
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// Filesystems that never hold a user's files, whatever device they name.
bool isPseudoFilesystem(const std::string& fsType)
{
    static constexpr std::string_view pseudo[] = {
        "tmpfs",    "overlay",    "squashfs",  "ramfs",      "devtmpfs",  "proc",    "sysfs",
        "devpts",   "cgroup",     "cgroup2",   "securityfs", "debugfs",   "tracefs", "pstore",
        "bpf",      "mqueue",     "hugetlbfs", "configfs",   "fusectl",   "autofs",  "binfmt_misc",
        "efivarfs", "rpc_pipefs", "nsfs",      "rootfs",     "selinuxfs", "nfsd",    "fuse.portal",
    };
    return std::find(std::begin(pseudo), std::end(pseudo), fsType) != std::end(pseudo);
}

// The block device behind a /dev/ path can be taken out of the machine (USB stick,
// card reader, optical drive); partitions answer for their disk.
bool deviceIsRemovable(const std::string& device)
{
    if (!device.starts_with("/dev/"))
        return false;
    // Resolves links such as those in /dev/disk to the real node, whose file name is the one
    // looked up in /sys/class/block.
    const QString node = QFileInfo(QFile::decodeName(device.c_str())).canonicalFilePath();
    if (node.isEmpty())
        return false;
    // The class entry is itself a link; resolving it gives the device's real place, where a
    // partition's folder lies inside its disk's. For sdb1 the path ends in sdb/sdb1, and its
    // parent sdb has the "removable" file.
    QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(node).fileName()).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    if (QFileInfo::exists(sysPath + QStringLiteral("/partition")))
        sysPath = QFileInfo(sysPath).path();
    QFile removable(sysPath + QStringLiteral("/removable"));
    if (!removable.open(QIODevice::ReadOnly))
        return false;
    // The kernel ends the value with a newline, hence the trim.
    return removable.readAll().trimmed() == "1";
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool isNetworkFilesystem(const std::string& fsType)
{
    static constexpr std::string_view network[] = {
        "nfs",  "nfs4",      "cifs",           "smb3",       "smbfs", "ncpfs",       "afs",
        "ceph", "glusterfs", "fuse.glusterfs", "fuse.sshfs", "davfs", "fuse.davfs2", "9p",
    };
    return std::find(std::begin(network), std::end(network), fsType) != std::end(network);
}

bool isTestableMount(const std::string& mountPoint, const std::string& device, const std::string& fsType)
{
    if (mountPoint.empty() || isPseudoFilesystem(fsType))
        return false;
    for (const std::string_view hidden : {"/snap", "/boot", "/proc", "/sys", "/dev"})
        if (isAtOrBelow(mountPoint, hidden))
            return false;
    // Must come before the device test: a source such as "server:/export" does not start with
    // /dev/.
    if (isNetworkFilesystem(fsType))
        return true;
    // Disks, partitions, optical drives and loop-mounted images all name a device node.
    return device.starts_with("/dev/");
}

VolumeKind volumeKind(const std::string& mountPoint, const std::string& device, const std::string& fsType,
                      bool removableDevice)
{
    // The order decides: a disc mounted under /media is Optical, not Removable, and so is a
    // loop-mounted ISO image.
    if (fsType == "iso9660" || fsType == "udf" || device.starts_with("/dev/sr"))
        return VolumeKind::Optical;
    if (isNetworkFilesystem(fsType))
        return VolumeKind::Network;
    // Desktop automounters put what is plugged in under these folders.
    if (removableDevice || isAtOrBelow(mountPoint, "/media") || isAtOrBelow(mountPoint, "/run/media"))
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

QString volumeLine(const Volume& volume, core::Language language)
{
    const QString shown = volume.label.isEmpty() ? QFile::decodeName(volume.device.c_str()) : volume.label;
    const QString folder = QFile::decodeName(volume.mountPoint.c_str());
    // A volume labelled BACKUP at /mnt/b gives "/mnt/b [BACKUP]"; without a label the device
    // stands in the brackets.
    QString line = shown.isEmpty() ? folder : folder + QStringLiteral(" [") + shown + QLatin1Char(']');
    switch (volume.answer) {
    case VolumeAnswer::Answered:
        break;
    case VolumeAnswer::Asking:
        line += QString::fromUtf8(" …");
        break;
    case VolumeAnswer::NotAnswering: {
        const std::string_view text = core::say(core::texts::NotAnswering, language);
        line += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    } break;
    }
    return line;
}

QString deviceLabel(const std::string& device)
{
    if (!device.starts_with("/dev/"))
        return {};
    const QString node = QFileInfo(QFile::decodeName(device.c_str())).canonicalFilePath();
    if (node.isEmpty())
        return {};
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo& link : labels.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // Both sides are canonical paths, so any alias of the device finds its label.
        if (link.canonicalFilePath() != node)
            continue;
        // udev writes bytes it would not keep in a name as \xHH.
        const QByteArray name = QFile::encodeName(link.fileName());
        // Decoding collects bytes and converts them to text only at the end, because one UTF-8
        // character may be spread over several escapes: \xc3\xa9 is a single é.
        QByteArray decoded;
        for (qsizetype i = 0; i < name.size(); ++i) {
            bool ok = false;
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
                const int byte = name.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    decoded += static_cast<char>(byte);
                    i += 3;
                    continue;
                }
            }
            decoded += name[i];
        }
        return QString::fromUtf8(decoded);
    }
    return {};
}

// Shared by volumes() and the thread that asks, each holding a shared_ptr, so it lives until the
// last of them lets go. The thread writes the answers once and sets done under the same lock;
// until then they must not be used.
struct MountedVolumes::Question {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    // The answers, under mutex once done.
    bool folder = false;
    QString label;
    bool removable = false;
    // Kept while the question is carried over, so the age of an unanswered question grows across
    // calls.
    std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
};

MountedVolumes::MountedVolumes(std::chrono::milliseconds wait, std::chrono::milliseconds limit)
    : m_wait(wait), m_limit(limit)
{
}

std::vector<Volume> MountedVolumes::volumes()
{
    // A mount hides what was mounted at the same place before it.
    std::vector<MountEntry> mounts;
    for (MountEntry& entry : mountTable()) {
        // Drops the earlier entry for the same place, so the last one in the table wins.
        std::erase_if(mounts, [&](const MountEntry& m) { return m.mountPoint == entry.mountPoint; });
        mounts.push_back(std::move(entry));
    }
    // Filtering comes after the hiding step: a tmpfs mounted over a disk must first remove the
    // disk's entry, or the hidden disk would be offered.
    std::erase_if(mounts, [](const MountEntry& m) { return !isTestableMount(m.mountPoint, m.source, m.fsType); });

    std::map<std::string, std::shared_ptr<Question>> questions;
    std::vector<std::shared_ptr<Question>> asked;
    for (const MountEntry& mount : mounts) {
        // The mount id keeps a new mount at an old place from inheriting the question of the one
        // before it.
        const std::string key = mount.mountId + '\n' + mount.mountPoint;
        if (const auto known = m_questions.find(key); known != m_questions.end()) {
            const std::lock_guard lock(known->second->mutex);
            if (!known->second->done) {
                // Still waiting for it: it is not asked twice.
                questions[key] = known->second;
                // Not added to asked either, so a volume already known to be slow does not use up
                // the wait again.
                continue;
            }
        }
        // Reached for new mounts and for answered ones, whose label and folder state are therefore
        // looked up anew at each call.
        auto question = std::make_shared<Question>();
        questions[key] = question;
        try {
            // The thread owns copies of everything it uses, since it may outlast this call and
            // even the MountedVolumes object.
            std::thread([question, mountPoint = mount.mountPoint, device = mount.source] {
                // Containers bind single files (/etc/hosts) from the host's disk: not a drive.
                const bool folder = isFolder(mountPoint);
                QString label = folder ? deviceLabel(device) : QString();
                const bool removable = folder && deviceIsRemovable(device);
                // Locked only after the slow lookups, so a stuck volume never holds the mutex that
                // volumes() needs.
                const std::lock_guard lock(question->mutex);
                question->folder = folder;
                question->label = std::move(label);
                question->removable = removable;
                question->done = true;
                question->answered.notify_all();
            }).detach();
            asked.push_back(question);
        } catch (const std::system_error&) {
            // No thread to ask it on: listed as not answering.
            question->asked -= m_limit;
        }
    }
    // One deadline for all volumes together: with a wait of 100 ms, five silent ones cost about
    // 100 ms, not 500.
    const auto deadline = std::chrono::steady_clock::now() + m_wait;
    for (const auto& question : asked) {
        std::unique_lock lock(question->mutex);
        question->answered.wait_until(lock, deadline, [&] { return question->done; });
    }

    std::vector<Volume> found;
    const auto now = std::chrono::steady_clock::now();
    for (const MountEntry& mount : mounts) {
        // Each mount got an entry in the loop above, so the lookup never creates a null pointer.
        Question& question = *questions[mount.mountId + '\n' + mount.mountPoint];
        Volume volume;
        volume.mountPoint = mount.mountPoint;
        volume.device = mount.source;
        volume.fsType = mount.fsType;
        bool removable = false;
        {
            const std::lock_guard lock(question.mutex);
            if (question.done) {
                // The lock guard releases the mutex on this way out too.
                if (!question.folder)
                    continue;
                volume.label = question.label;
                removable = question.removable;
            } else {
                // With a limit of 1000 ms, a question 100 ms old is listed as Asking and one 1000
                // ms old as NotAnswering.
                volume.answer = now - question.asked >= m_limit ? VolumeAnswer::NotAnswering : VolumeAnswer::Asking;
            }
        }
        // For a silent volume removable is still false, so the kind rests on mount point, device
        // name and filesystem type.
        volume.kind = volumeKind(volume.mountPoint, volume.device, volume.fsType, removable);
        found.push_back(std::move(volume));
    }
    // Replacing the map forgets mounts that are gone; a thread still waiting on one keeps its
    // question alive through its own pointer.
    m_questions = std::move(questions);
    return found;
}

} // namespace kalderyn::platform
