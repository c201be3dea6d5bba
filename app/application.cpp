#include "app/application.h"

#include "app/terminationsignals.h"
#include "shell/errorbox.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace orlet {
namespace {

bool applicationGone = false;

// The exit code is 0 in every case. Qt's X11 plugin ends the process with exit(1) when the X
// server goes away; an exit that comes before the application object is gone is such an end.
void ExitCodeZero()
{
    if (applicationGone)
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
    static const bool registered = std::atexit(ExitCodeZero) == 0;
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
