#include "shown.h"

#include "core/visibletext.h"

#include <QByteArray>
#include <QFile>

namespace kalderyn::ui {

QString shownText(const QString& text)
{
    return QString::fromStdString(core::markControls(text.toStdString()));
}

QString shownPath(const std::string& path)
{
    return shownText(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace kalderyn::ui
