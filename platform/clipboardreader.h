#pragma once
#include "platform/clipboardtext.h"
#include "platform/session.h"

#include <QClipboard>
#include <QString>

#include <cstddef>

namespace orlet {

// Every read of the clipboard's text goes through here. On X11, and on Wayland where the
// compositor offers data-control, another program's text is read on a connection of our own within
// one deadline (Qt waits 5 s for each of an owner's answers on X11, and on Wayland for as long as
// the owner keeps writing); where the compositor has no data-control (mutter), within the same
// deadline on Qt's connection, through devices of our own (FocusClipboard). The text we own Qt
// answers at once, and only Qt can. prefixBytes as SelectionReader takes it.
ClipboardText ReadClipboard(const Session& session, QClipboard::Mode mode, std::size_t prefixBytes = 0);

// Whether the clipboard holds text, by the types its owner offers, without reading it. Where
// ReadClipboard reads through our own devices, only they know of other programs' text.
bool ClipboardHasText(const Session& session, QClipboard::Mode mode);

// The text of a read as Qt holds it, decoded as its owner sent it.
QString DecodedText(const ClipboardText& read);

} // namespace orlet
