#pragma once
#include <QObject>

class QSocketNotifier;

namespace orlet {

// SIGTERM, SIGINT and SIGHUP end the program as a window-system close does: the windows close,
// the run loop ends, and what follows it (the clipboard hand-over, exit code 0) still runs. The
// handler only writes a byte to a socket; the rest happens in the run loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void arrived();

    QSocketNotifier* FNotifier = nullptr;
};

} // namespace orlet
