/*
 * Watches the application's native events for requests for the clipboard's TARGETS and emits
 * asked() at each one. The constructor looks up both atoms and installs the filter only when both
 * exist; the destructor removes it by the same flag.
 */
#include "platform/targetsrequestwatch.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace orlet {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    // An unknown name gives a reply holding no atom and a failed request gives no reply; both come
    // out as XCB_ATOM_NONE.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

TargetsRequestWatch::TargetsRequestWatch(QObject* parent)
    : QObject(parent)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // Atoms that exist already (only_if_exists): a clipboard that was ever used has them.
    FClipboard = Atom(connection, "CLIPBOARD");
    FTargets = Atom(connection, "TARGETS");
    FWatching = FClipboard != XCB_ATOM_NONE && FTargets != XCB_ATOM_NONE;
    if (FWatching)
        qGuiApp->installNativeEventFilter(this);
}

TargetsRequestWatch::~TargetsRequestWatch()
{
    if (FWatching)
        qGuiApp->removeNativeEventFilter(this);
}

bool TargetsRequestWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off before comparing.
    if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        if (request->selection == FClipboard && request->target == FTargets)
            emit asked();
    }
    // Returning true would keep the request from Qt, which has to answer it; asked() is emitted
    // before Qt does.
    return false;
}

} // namespace orlet
