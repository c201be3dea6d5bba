#include "shell/spinedit.h"

#include "shell/spinbutton.h"
#include "value/forms.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace orlet {

namespace {
constexpr int ArrowWidth = 17;
}

SpinEdit::SpinEdit(QWidget* parent)
    : Edit(parent),
      FButton(new SpinButton(this))
{
    FButton->setObjectName(QStringLiteral("spinButton"));
    FButton->setFocusControl(this);
    FButton->setCursor(Qt::ArrowCursor);
    connect(FButton, &SpinButton::upClick, this, [this] { stepBy(1); });
    connect(FButton, &SpinButton::downClick, this, [this] { stepBy(-1); });
    setTextMargins(0, 0, ArrowWidth, 0); // the text never runs under the arrows
}

void SpinEdit::stepBy(int steps)
{
    const std::string current = text().toStdString();
    const std::int64_t next = std::int64_t {ParseInteger(TrimText(current), 0)} + steps;
    // Two's complement wrap: one past either end of the 32-bit range comes in at the other.
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(next));
    setText(QString::fromStdString(FormatSigned(wrapped)));
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit keyDown(event->key(), event->modifiers());
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    Edit::keyPressEvent(event);
}

void SpinEdit::resizeEvent(QResizeEvent* event)
{
    Edit::resizeEvent(event);
    // The arrows sit inside the frame at the right; the text margin keeps text clear of them.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    FButton->setGeometry(width() - frame - ArrowWidth, frame, ArrowWidth, height() - 2 * frame);
}

} // namespace orlet
