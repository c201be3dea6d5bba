/*
 * Queues Qt's log messages between the two calls below, then replays them in order through the
 * handler installed before. The hold call must come first, since the release walks the list it set
 * up. The handler stays installed afterwards and only forwards, while a fatal message during the
 * hold ends the process at once.
 */
#include "app/startupmessages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace orlet {
namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

bool holding = false;
QList<HeldMessage>* held = nullptr;
QtMessageHandler previousHandler = nullptr;

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!holding) {
        previousHandler(type, context, message);
        return;
    }
    if (type == QtFatalMsg) {
        // The one fatal message on the way to the application object: no platform could start.
        std::fputs("orlet: no display to open: neither an X server nor a Wayland compositor answers "
                   "(DISPLAY, WAYLAND_DISPLAY)\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(0);
    }
    // The category is copied because the context's pointer need not outlive this call.
    held->append({type, context.category ? QByteArray(context.category) : QByteArray(), message});
}

} // namespace

void HoldStartupMessages()
{
    static QList<HeldMessage> messages;
    held = &messages;
    holding = true;
    previousHandler = qInstallMessageHandler(Hold);
}

void ReleaseStartupMessages()
{
    // Cleared before the replay, so that a message logged meanwhile is forwarded, not appended to
    // the list being walked.
    holding = false;
    for (const HeldMessage& message : *held) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        previousHandler(message.type, context, message.text);
    }
    held->clear();
}

} // namespace orlet
