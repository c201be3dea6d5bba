#include "shell/labelbox.h"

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

} // namespace orlet
