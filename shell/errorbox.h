#pragma once
#include <QString>

class QMessageBox;

namespace orlet {

// The message as the error box shows it: "." added when the text is not empty and its last
// character's code is above that of ".".
QString ErrorBoxText(const QString& message);

// The application's error box: caption "Orlet", one OK button, the critical icon. Modal; shown
// and left to the event loop, which goes on (the box deletes itself once closed). Without a
// window behind it, closing it ends the program.
QMessageBox* ShowException(const QString& message);

} // namespace orlet
