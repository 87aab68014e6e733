// SPDX-License-Identifier: MIT
#pragma once
// The application object: the title, the top-level report of errors leaving a handler, and
// the input that disabled windows do not take.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

// The title by which the system shows the application, and the caption of the error report.
QString ApplicationTitle();
void SetApplicationTitle(const QString& Title);

// Shows the error in a message box: stop icon, OK, the title as caption, the message with "."
// appended. The event loop goes on afterwards.
void ReportException(const std::exception& E);
void ReportUnknownException();

// Tests divert the report from the message box to a sink of their own (nullptr restores it).
using TReportSink = std::function<void(const QString& Caption, const QString& Text)>;
void SetReportSink(TReportSink Sink);

// Runs a handler body, reporting an exception that leaves it at its own edge, since Qt's
// libraries are not built for exceptions passing through them.
template <class F>
void Guarded(F&& Body)
{
    try {
        Body();
    } catch (const std::exception& E) {
        ReportException(E);
    } catch (...) {
        ReportUnknownException();
    }
}
