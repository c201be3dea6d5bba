#pragma once
#include "platform/clipboardtext.h"
#include "platform/seatreader.h"

#include <QClipboard>
#include <QObject>

#include <chrono>
#include <cstddef>

namespace orlet {

// The clipboard of a Wayland compositor without data-control, read through a SeatReader on Qt's
// own connection, whose window is the one given the focus. Once its devices are made, Qt is no
// longer told of other programs' selections (see SeatReader): this runs the reader's events as
// they arrive and tells QClipboard's listeners of each change, as Qt would.
class FocusClipboard : public QObject {
    Q_OBJECT
public:
    // The one for the program, made at the first call, owned by the application; nullptr where Qt
    // has no Wayland connection.
    static FocusClipboard* instance();

    ClipboardText read(QClipboard::Mode mode, std::chrono::milliseconds budget, std::size_t prefixBytes);
    bool offersText(QClipboard::Mode mode) const { return FReader.offersText(mode == QClipboard::Selection); }

private:
    FocusClipboard(QObject* parent, struct wl_display* display);
    void dispatch();

    SeatReader FReader;
};

} // namespace orlet
