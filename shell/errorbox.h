#pragma once
#include <QString>

class QWidget;

namespace orlet {

// The message as the error box shows it: "." added when the text is not empty and its last
// character's code is above that of ".".
QString ErrorBoxText(const QString& message);

// The application's error box: caption "Orlet", one OK button, the critical icon. Modal.
void ShowException(const QString& message);

} // namespace orlet
