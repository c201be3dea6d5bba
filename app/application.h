#pragma once
#include <QApplication>

namespace orlet {

// The application object: an exception escaping an event handler is shown in the error box
// and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace orlet
