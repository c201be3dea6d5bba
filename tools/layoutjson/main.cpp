// Writes the form's stored layout as JSON, {"name": [left, top, width, height], ...}, for the
// end-to-end tests, which drive the real program by these coordinates.
//   orlet_layoutjson <output file>
#include "shell/storedform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    QJsonObject controls;
    for (const orlet::ControlEntry& entry : orlet::FormLayout()) {
        const QRect& r = entry.geometry;
        controls.insert(entry.name, QJsonArray {r.left(), r.top(), r.width(), r.height()});
    }
    const QJsonObject layout {{QStringLiteral("width"), orlet::FormWidth},
                              {QStringLiteral("height"), orlet::FormHeight},
                              {QStringLiteral("controls"), controls}};
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(layout).toJson()) < 0
        || !file.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
