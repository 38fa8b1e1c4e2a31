#include "errorreport.h"

#include "shown.h"

#include <QMessageBox>

#include <cstdio>

namespace kalderyn::ui {

namespace {
bool reporting = false;
} // namespace

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

void showErrorReport(const QString& text)
{
    if (reporting) {
        std::fprintf(stderr, "kalderyn: %s\n", shownText(text).toLocal8Bit().constData());
        return;
    }
    struct Guard {
        Guard() { reporting = true; }
        ~Guard() { reporting = false; }
    } guard;

    // A name in the text shows in its own order and on its own line.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kalderyn"), shownText(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName("ErrorReport");
    // The text holds paths and system messages: shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

ReportingApplication::ReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ReportingApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showErrorReport(errorText(std::current_exception()));
    }
    return false;
}

} // namespace kalderyn::ui
