#include "shell/edit.h"

#include "platform/clipboardreader.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>

namespace orlet {

namespace {

// True for a key whose text QLineEdit would insert as typed characters. Its rule looks at the
// first character only (a format character such as a soft hyphen, a printable one, a private-use
// one or a surrogate pair) and then inserts the whole text: this must agree with it, or such
// keys would go round the limit.
bool IsTypedText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// Characters, not UTF-16 units: a pair of surrogates is one character of the field.
qsizetype Characters(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return count;
}

// The first n characters of text, never splitting a pair of surrogates.
QString FirstCharacters(const QString& text, qsizetype n)
{
    qsizetype i = 0;
    for (; i < text.size() && n > 0; ++i, --n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return text.left(i);
}

// The paste item of QLineEdit's own menu: named in newer Qt, known by its text before that.
// An item's text as the line edit's own menu shows it: Qt's translation, and the shortcut where
// the desktop shows shortcuts in menus.
QString ItemText(const char* text, QKeySequence::StandardKey key)
{
    QString item = QCoreApplication::translate("QLineEdit", text);
    if (QGuiApplication::styleHints()->showShortcutsInContextMenus())
        item += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    return item;
}

// A field without a limit still holds a line, not a file: the most of a text a paste fetches.
constexpr std::size_t UnlimitedPasteBytes = 64 * 1024;
// The most bytes one character takes in UTF-8.
constexpr std::size_t MaxBytesPerCharacter = 4;

} // namespace

Edit::Edit(QWidget* parent)
    : QLineEdit(parent)
{
}

void Edit::setInputLimit(int limit)
{
    // Deliberately not setMaxLength: that would also cut the text the program writes.
    FLimit = std::max(0, limit);
}

void Edit::insertLimited(QString text)
{
    if (isReadOnly())
        return;
    if (FUpperCase)
        text = text.toUpper();
    if (FLimit > 0) {
        const qsizetype room = FLimit - (Characters(this->text()) - Characters(selectedText()));
        if (room <= 0)
            return;
        text = FirstCharacters(text, room);
    }
    if (text.isEmpty() && !hasSelectedText())
        return;
    insert(text);
}

void Edit::pasteFrom(QClipboard::Mode mode)
{
    // Through the bounded reader: another program's clipboard cannot hold the window, and only as
    // much of its text is fetched as the field can take. A read that fails changes nothing; an
    // empty clipboard pastes nothing over the selection, as any paste does.
    const std::size_t bytes
        = FLimit > 0 ? static_cast<std::size_t>(FLimit) * MaxBytesPerCharacter : UnlimitedPasteBytes;
    const ClipboardText read = ReadClipboard(Session::current(), mode, bytes);
    if (read.outcome == ClipboardText::Outcome::Failed)
        return;
    QString text = DecodedText(read);
    // A character cut off at the end of the bytes fetched is not part of the paste.
    if (read.bytes.size() >= bytes && text.endsWith(QChar::ReplacementCharacter))
        text.chop(1);
    insertLimited(text);
}

void Edit::keyPressEvent(QKeyEvent* event)
{
    emit keyDown(event->key(), event->modifiers());

    if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (!isReadOnly() && (FLimit > 0 || FUpperCase) && IsTypedText(event)) {
        insertLimited(event->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void Edit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A window switch or an opening popup leaves the field in place: it has not been exited.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit exited();
}

void Edit::inputMethodEvent(QInputMethodEvent* event)
{
    if ((FLimit <= 0 && !FUpperCase) || event->commitString().isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QString commit = event->commitString();
    if (FUpperCase)
        commit = commit.toUpper();
    if (FLimit > 0) {
        // The commit replaces the selection, or the given stretch around the cursor.
        qsizetype replaced = Characters(selectedText());
        if (event->replacementLength() > 0)
            replaced = event->replacementLength();
        const qsizetype room = std::max<qsizetype>(0, FLimit - (Characters(text()) - replaced));
        commit = FirstCharacters(commit, room);
    }
    QInputMethodEvent limited(event->preeditString(), event->attributes());
    limited.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&limited);
    event->setAccepted(limited.isAccepted());
}

void Edit::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if ((FLimit <= 0 && !FUpperCase) || isReadOnly() || !data->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QString dropped = data->text();
    if (FUpperCase)
        dropped = dropped.toUpper();
    if (FLimit > 0) {
        // A drop inserts at the drop point; only a move inside this field gives its selection back.
        qsizetype room = FLimit - Characters(text());
        if (event->source() == this && event->dropAction() == Qt::MoveAction)
            room += Characters(selectedText());
        if (room <= 0) {
            event->ignore();
            return;
        }
        dropped = FirstCharacters(dropped, room);
    }
    QMimeData limitedData;
    limitedData.setText(dropped);
    QDropEvent limited(event->position(), event->possibleActions(), &limitedData, event->buttons(),
                       event->modifiers(), event->type());
    limited.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&limited);
    event->setDropAction(limited.dropAction());
    event->setAccepted(limited.isAccepted());
}

void Edit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createFieldMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* Edit::createFieldMenu()
{
    // The line edit's own menu, item for item, save that it reads nothing to show itself: Qt's asks
    // the clipboard for its whole text to enable Paste, and waits for another program as long as
    // that takes. Paste reads, within its deadline and the typing limit, only when chosen.
    auto* menu = new QMenu(this);
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText() && echoMode() == QLineEdit::Normal;
    const auto add = [this, menu](const char* text, QKeySequence::StandardKey key, const char* name,
                                  bool enabled, auto then) {
        QAction* action = menu->addAction(ItemText(text, key));
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, then);
    };
    if (editable) {
        add("&Undo", QKeySequence::Undo, "edit-undo", isUndoAvailable(), [this] { undo(); });
        add("&Redo", QKeySequence::Redo, "edit-redo", isRedoAvailable(), [this] { redo(); });
        menu->addSeparator();
        add("Cu&t", QKeySequence::Cut, "edit-cut", selected, [this] { cut(); });
    }
    add("&Copy", QKeySequence::Copy, "edit-copy", selected, [this] { copy(); });
    if (editable) {
        add("&Paste", QKeySequence::Paste, "edit-paste", true, [this] { pasteFrom(QClipboard::Clipboard); });
        add("Delete", QKeySequence::Delete, "edit-delete", hasSelectedText(), [this] { del(); });
    }
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, "select-all",
        !text().isEmpty() && selectedText().size() != text().size(), [this] { selectAll(); });
    return menu;
}

void Edit::mouseReleaseEvent(QMouseEvent* event)
{
    // The X11 selection paste with the middle button is typing too, and reads as every paste does.
    if (event->button() == Qt::MiddleButton && !isReadOnly()) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            deselect(); // the press already put the cursor at the pointer
            pasteFrom(QClipboard::Selection);
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

int Edit::textRoom() const
{
    // The line edit keeps two pixels clear on each side of its contents rectangle.
    constexpr int LineMargin = 2;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * LineMargin;
}

} // namespace orlet
