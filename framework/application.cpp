// SPDX-License-Identifier: MIT
#include "application.h"

#include <QMessageBox>

#include "form.h"
#include "longwork.h"
#include "programicon.h"

namespace {
QString& Title()
{
    static QString Value = QStringLiteral("Skarvello");
    return Value;
}

TReportSink& Sink()
{
    static TReportSink Value;
    return Value;
}

void Report(const QString& Message)
{
    // A message that ends in a question (the port time-out's second line) takes no full stop.
    const QString Text = Message.endsWith(QLatin1Char('?')) ? Message : Message + QLatin1Char('.');
    if (Sink()) {
        Sink()(ApplicationTitle(), Text);
        return;
    }
    // Over the window whose handler failed, and the input goes back to it once answered,
    // whichever window the desktop would pick next; not over one the handler has just hidden
    // (the menu, after "Deliver Image"), whose activation the desktop may not have taken back.
    QWidget* Over = QApplication::activeWindow();
    if (Over && !Over->isVisible()) Over = nullptr;
    QMessageBox Box(QMessageBox::Critical, ApplicationTitle(), Text, QMessageBox::Ok, Over);
    // A report carries file names and the helper's words, which Qt would otherwise take for
    // rich text when they look like markup.
    Box.setTextFormat(Qt::PlainText);
    TForm::ReportOpens();
    Box.exec();
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Hiding the last secondary window must not end the run; only the main window does.
    setQuitOnLastWindowClosed(false);
    setWindowIcon(ProgramIcon());
}

bool TApplication::notify(QObject* Receiver, QEvent* Event)
{
    // Before Qt's own dispatch, which would already move the focus on a click.
    if (TLongWork::Intercepts(Receiver, Event)) return true;
    if (TForm::BlocksInput(Receiver, Event)) return true;
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& E) {
        ReportException(E);
    } catch (...) {
        ReportUnknownException();
    }
    return false;
}

QString ApplicationTitle() { return Title(); }

void SetApplicationTitle(const QString& Title_) { Title() = Title_; }

void ReportException(const std::exception& E) { Report(QString::fromLocal8Bit(E.what())); }

void ReportUnknownException() { Report(QStringLiteral("Unknown error")); }

void SetReportSink(TReportSink Sink_) { Sink() = std::move(Sink_); }
