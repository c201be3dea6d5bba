#pragma once
#include <QLineEdit>
#include <QPointer>

namespace orlet {

// A disabled single-line field used as a label: greyed text on the button face, never focusable.
// A disabled control takes no presses: they go to the mouse target (the skin behind it), so a
// right press there opens the skin's menu and a left drag moves the window. Its hint still shows.
class LabelBox : public QLineEdit {
    Q_OBJECT
public:
    explicit LabelBox(const QString& text, QWidget* parent = nullptr);

    void setMouseTarget(QWidget* target) { FMouseTarget = target; }
    QWidget* mouseTarget() const { return FMouseTarget; }

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> FMouseTarget;
};

} // namespace orlet
