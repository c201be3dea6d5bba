#pragma once
#include <QLineEdit>

namespace orlet {

// A disabled single-line field used as a label: greyed text on the button face, never focusable.
class LabelBox : public QLineEdit {
    Q_OBJECT
public:
    explicit LabelBox(const QString& text, QWidget* parent = nullptr);
};

} // namespace orlet
