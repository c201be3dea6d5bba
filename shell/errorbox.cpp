#include "shell/errorbox.h"

#include <QApplication>
#include <QMessageBox>

namespace orlet {

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orlet"), ErrorBoxText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace orlet
