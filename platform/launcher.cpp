#include "launcher.h"

#include "core/cmdline.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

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
        // The desktop's own opener (portal, desktop session or xdg-open, whichever
        // is there); it needs the window system, so a program without one fails.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return core::LaunchOtherError;
        const QUrl url(QString::fromUtf8(program), QUrl::TolerantMode);
        if (!url.isValid())
            return core::LaunchOtherError;
        return QDesktopServices::openUrl(url) ? core::LaunchSucceeded : core::LaunchOtherError;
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
