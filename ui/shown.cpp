#include "shown.h"

#include "core/visibletext.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>

namespace kalderyn::ui {

QString shownText(const QString& text)
{
    return QString::fromStdString(core::markControls(text.toStdString()));
}

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return "<p style='white-space:pre'>" + text.toHtmlEscaped().replace('\n', "<br>") + "</p>";
}

QString shownPath(const std::string& path)
{
    return shownText(QFile::decodeName(QByteArray::fromStdString(path)));
}

QString typesetFor(QString text, core::Language language)
{
    if (language != core::French)
        return text;
    static const QRegularExpression beforeSign(QStringLiteral(" ([:;?!%])"));
    static const QRegularExpression beforeUnit(QStringLiteral("([0-9]) (Ko|Mo|ms|s)\\b"));
    text.replace(beforeSign, QStringLiteral("\u00a0\\1"));
    text.replace(beforeUnit, QStringLiteral("\\1\u00a0\\2"));
    return text;
}

} // namespace kalderyn::ui
