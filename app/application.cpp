#include "app/application.h"

#include "app/terminationsignals.h"
#include "shell/errorbox.h"

#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace orlet {
namespace {

bool applicationGone = false;
std::atomic<bool> displayLost = false;
QtMessageHandler previousHandler = nullptr;

// Qt's X11 plugin says this (then "(error N). Did the X11 server die?", or, from Xlib's I/O error
// handler, ": I/O error (code N)") just before it ends the process with exit(1).
bool IsDisplayLoss(const QString& message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void NoteDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && IsDisplayLoss(message))
        displayLost = true;
    previousHandler(type, context, message);
}

// The desktop going away ends the session, not a failed run: that exit(1) becomes 0. Any other
// exit keeps its code.
void DisplayLossExitsWithZero()
{
    if (applicationGone || !displayLost)
        return;
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Orlet"));
    setApplicationDisplayName(QStringLiteral("Orlet"));
    // A reader or keeper that has gone must cost one failed write, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    static const bool registered = [] {
        previousHandler = qInstallMessageHandler(NoteDisplayLoss);
        return std::atexit(DisplayLossExitsWithZero) == 0;
    }();
    (void)registered;
    new TerminationSignals(this);
}

Application::~Application() { applicationGone = true; }

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The last resort for a fault no handler foresaw: an event handler that throws has failed one
    // action, not the program; show it and go on. Expected errors are handled where they arise.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace orlet
