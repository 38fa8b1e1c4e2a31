#include "settingsfile.h"

#include "core/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace kalderyn::platform {

namespace {

QString qtPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Follows a chain of links to the file they name (which may not exist yet).
QString linkTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

} // namespace

std::string SettingsFile::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(folder + QStringLiteral("/kalderyn/qvo.ini")).toStdString();
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue)
{
    return readProfileString(m_path, section, key, defaultValue);
}

void SettingsFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // Every other byte of the file is kept, so a file that cannot be read whole is
    // not replaced.
    const SettingsText old = readSettingsText(m_path);
    if (old.status == SettingsText::Unusable)
        throw IniWriteError(m_path);
    std::string text;
    try {
        text = core::withProfileString(old.text, section, key, value);
    } catch (const core::ProfileArgumentError&) {
        throw IniWriteError(m_path);
    }

    const QString target = linkTarget(qtPath(m_path));
    // Renaming over a read-only file would work where the folder is writable; the
    // owner's protection is kept instead.
    if (old.status == SettingsText::Read && ::access(QFile::encodeName(target).constData(), W_OK) != 0)
        throw IniWriteError(m_path);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw IniWriteError(m_path);

    QSaveFile file(target);
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw IniWriteError(m_path);
    if (!file.commit())
        throw IniWriteError(m_path);
}

} // namespace kalderyn::platform
