#include "app/application.h"

#include "shell/errorbox.h"

#include <exception>

namespace orlet {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Orlet"));
    setApplicationDisplayName(QStringLiteral("Orlet"));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // An event handler that throws has failed one action, not the program: show it and go on.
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
