#pragma once
#include <QMimeData>

namespace orlet {

// The text we put on the clipboard, knowing whether another program has fetched it since: a
// compositor that keeps its own copy (and so keeps the text after we have gone) fetches it
// shortly after it is set, and the program need stay no longer than that at exit.
class WatchedText : public QMimeData {
    Q_OBJECT
public:
    explicit WatchedText(const QString& text);

    // From here on a read counts as a fetch: reads before this are our own.
    void watch() { FWatching = true; }
    bool fetched() const { return FFetched; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    bool FWatching = false;
    mutable bool FFetched = false;
};

} // namespace orlet
