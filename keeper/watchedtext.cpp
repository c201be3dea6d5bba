#include "keeper/watchedtext.h"

namespace orlet {

WatchedText::WatchedText(const QString& text) { setText(text); }

QVariant WatchedText::retrieveData(const QString& mimeType, QMetaType type) const
{
    // Qt writes what it retrieves to the other program before it goes back to the event loop.
    if (FWatching)
        FFetched = true;
    return QMimeData::retrieveData(mimeType, type);
}

} // namespace orlet
