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

QMessageBox* ShowException(const QString& message)
{
    // Modal but not waited for: a loop of its own would run every timer and clipboard signal of the
    // program inside the handler that failed, which could then be deleted or called again.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Orlet"), ErrorBoxText(message),
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}

} // namespace orlet
