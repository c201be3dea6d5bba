#include "shell/labelbox.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPalette>

namespace orlet {

LabelBox::LabelBox(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
{
    setEnabled(false);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    // A label, not a field: the button face instead of the field's white, in every state.
    QPalette face = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        face.setColor(group, QPalette::Base, face.color(group, QPalette::Button));
    setPalette(face);
}

bool LabelBox::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (FMouseTarget) {
            // The press grabs the mouse for this label, so the moves and the release of a drag
            // that starts here come here too, and go on with it.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF local = FMouseTarget->mapFromGlobal(mouse->globalPosition());
            QMouseEvent forwarded(mouse->type() == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress
                                                                               : mouse->type(),
                                  local, mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                                  mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
            QCoreApplication::sendEvent(FMouseTarget, &forwarded);
            return true;
        }
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

} // namespace orlet
