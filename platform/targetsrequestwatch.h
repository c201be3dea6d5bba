#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>

namespace orlet {

// Sees another program ask us, the X clipboard's owner, which formats the clipboard holds: how a
// compositor running Xwayland learns of our copy. Qt answers the request as always.
class TargetsRequestWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TargetsRequestWatch(QObject* parent = nullptr);
    ~TargetsRequestWatch() override;

    // False where there is no X connection to watch: nobody will ask.
    bool watching() const { return FWatching; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

signals:
    void asked();

private:
    bool FWatching = false;
    quint32 FClipboard = 0;
    quint32 FTargets = 0;
};

} // namespace orlet
