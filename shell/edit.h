#pragma once
#include <QClipboard>
#include <QLineEdit>

class QMenu;

namespace orlet {

// A single-line field as the form needs it: the typing limit binds only what the user types,
// pastes or drops (text the program writes is never cut), letters can be forced to capitals,
// and leaving the field or pressing a key is reported before the field itself reacts.
class Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);

    void setInputLimit(int limit); // 0: no limit
    int inputLimit() const { return FLimit; }
    void setUpperCase(bool on) { FUpperCase = on; }
    bool upperCase() const { return FUpperCase; }
    // The width the field gives its text: inside the frame, the text margins and the line's own
    // margin. A text wider than this scrolls and shows only in part.
    int textRoom() const;

signals:
    // The focus moved to another control of this window (not a window switch or a popup).
    void exited();
    // Every key press, before the field handles it; the field still receives the key.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Inserts typed or pasted text as far as the limit allows.
    void insertLimited(QString text);

private:
    void pasteFrom(QClipboard::Mode mode);
    QMenu* createFieldMenu();

    int FLimit = 0;
    bool FUpperCase = false;
};

} // namespace orlet
