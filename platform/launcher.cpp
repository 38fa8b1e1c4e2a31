#include "launcher.h"

#include "core/cmdline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace kalderyn::platform {

namespace {

QString decoded(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

int ProcessLauncher::launch(const std::string& program, const std::string& parameters, const std::string& folder)
{
    if (core::isUrl(program)) {
        const QString opener = QStandardPaths::findExecutable("xdg-open");
        if (opener.isEmpty())
            return core::LaunchOtherError;
        return QProcess::startDetached(opener, {decoded(program)}) ? core::LaunchSucceeded : core::LaunchOtherError;
    }

    const QString workDir = decoded(folder);
    if (!workDir.isEmpty() && !QFileInfo(workDir).isDir())
        return core::LaunchPathNotFound;

    QString executable;
    if (program.find('/') == std::string::npos) {
        executable = program.empty() ? QString() : QStandardPaths::findExecutable(decoded(program));
        if (executable.isEmpty())
            return core::LaunchFileNotFound;
    } else {
        const QFileInfo info(decoded(program));
        if (!info.exists())
            return info.absoluteDir().exists() ? core::LaunchFileNotFound : core::LaunchPathNotFound;
        if (info.isDir() || !info.isExecutable())
            return core::LaunchAccessDenied;
        executable = info.absoluteFilePath();
    }

    QStringList arguments;
    for (const auto& argument : core::splitParameters(parameters))
        arguments << decoded(argument);
    return QProcess::startDetached(executable, arguments, workDir) ? core::LaunchSucceeded : core::LaunchOtherError;
}

} // namespace kalderyn::platform
