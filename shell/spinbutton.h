#pragma once
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orlet {

// Two stacked arrow halves. Pressing either first gives the focus to the focus control; a held
// arrow repeats after 400 ms, then every 100 ms, and a release over the pressed arrow steps once
// more. Never a tab stop.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int FirstRepeatMs = 400;
    static constexpr int RepeatMs = 100;

    explicit SpinButton(QWidget* parent = nullptr);

    void setFocusControl(QWidget* control) { FFocusControl = control; }
    QWidget* focusControl() const { return FFocusControl; }
    // Glyphs drawn centred in each half, at their own size, as drawn for the screen's density.
    void setGlyphs(const QIcon& up, const QIcon& down);

signals:
    void upClick();
    void downClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    enum class Arrow { None, Up, Down };
    Arrow arrowAt(QPoint pos) const;
    void step(Arrow arrow);

    QPointer<QWidget> FFocusControl;
    QIcon FUp, FDown;
    Arrow FPressed = Arrow::None;
    bool FPointerInside = false;
    QTimer FRepeat;
};

} // namespace orlet
