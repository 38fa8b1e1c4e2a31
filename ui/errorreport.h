// The application's default error report: an error that leaves a handler is shown
// in a message box and the program goes on.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>

namespace kalderyn::ui {

// Shows text as an error, in the report box. While a report is on screen a further
// error is only written to the standard error stream, so that reports never pile up.
void showErrorReport(const QString& text);

// The text a report shows for an exception.
QString errorText(const std::exception_ptr& error);

// Runs a handler and reports an error that leaves it. The toolkit's widget libraries
// are built without exception support, so an exception unwinding through them would
// skip their clean-ups: handlers are wrapped where the toolkit calls them.
template <typename Handler> void reportErrors(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        showErrorReport(errorText(std::current_exception()));
    }
}

// The last resort: an exception that still reaches the event dispatch is reported
// there instead of ending the process.
class ReportingApplication : public QApplication {
    Q_OBJECT
public:
    ReportingApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kalderyn::ui
