#pragma once
#include <QApplication>

namespace orlet {

// The application object: an exception escaping an event handler is shown in the error box and the
// program goes on; SIGTERM, SIGINT and SIGHUP close the program as a window-system close does; the
// exit code is 0 also when the X server goes away (Qt's X11 plugin then calls exit(1)).
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace orlet
