// The value's exchange with other programs: plain text through the system clipboard.
#include "ui/clipboard.h"

#include "keeper/eventwait.h"
#include "keeper/watchedtext.h"
#include "shell/errorbox.h"
#include "platform/selectionreader.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "ui/startvalue.h"
#include "value/forms.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace orlet {
namespace {

// The longest a read of the clipboard may hold the window, chosen so that the error box of a
// failed read is up within a second.
constexpr std::chrono::milliseconds ReadBudget {500};

// How long Exit keeps the window up on Xwayland for the desktop to ask what we copied.
constexpr int DesktopAsksWaitMs = 300;

// Sees the compositor ask an X client which formats its clipboard holds: how it learns of a copy.
class TargetsRequestWatch : public QAbstractNativeEventFilter {
public:
    TargetsRequestWatch()
    {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_)
            return;
        clipboard_ = Atom("CLIPBOARD");
        targets_ = Atom("TARGETS");
        qGuiApp->installNativeEventFilter(this);
    }
    ~TargetsRequestWatch() override
    {
        if (connection_)
            qGuiApp->removeNativeEventFilter(this);
    }
    TargetsRequestWatch(const TargetsRequestWatch&) = delete;
    TargetsRequestWatch& operator=(const TargetsRequestWatch&) = delete;

    bool watching() const { return connection_ && clipboard_ && targets_; }
    bool asked() const { return asked_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
            asked_ = asked_ || (request->selection == clipboard_ && request->target == targets_);
        }
        return false; // Qt answers it as always
    }

private:
    xcb_atom_t Atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    bool asked_ = false;
};

// The text up to its first NUL, in the form's code page.
std::string CodePageText(const QString& full)
{
    const qsizetype end = full.indexOf(QChar(0));
    return ToCodePage(end < 0 ? full : full.left(end));
}

// The clipboard's text, empty when it holds none; ClipboardError when an owner announces text and
// does not deliver it.
std::string ReadClipboardText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // On X11 another program's text is read on our own connection, within ReadBudget: Qt waits 5 s
    // for each answer. Text we own ourselves Qt answers at once, and only Qt can.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !clipboard->ownsClipboard()) {
        const ClipboardText read = SelectionReader(ReadBudget).read();
        switch (read.outcome) {
        case ClipboardText::Outcome::Failed:
            throw ClipboardError();
        case ClipboardText::Outcome::NoText:
            return {};
        case ClipboardText::Outcome::Text:
            break;
        }
        const QByteArray bytes(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
        return CodePageText(read.encoding == ClipboardText::Encoding::Utf8 ? QString::fromUtf8(bytes)
                                                                           : QString::fromLatin1(bytes));
    }
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText())
        return {};
    const QString full = clipboard->text();
    // An owner that announces text but never delivers it leaves Qt with a null string.
    if (full.isNull())
        throw ClipboardError();
    return CodePageText(full);
}

} // namespace

void TfrmOrlet::LoadFromClipboard()
{
    const std::string text = ReadClipboardText();
    FValue = ParseInteger(text, 0); // untrimmed; no text gives 0
    UpdateDisplay();
}

bool TfrmOrlet::LoadLateStartValue()
{
    // Read and refreshed as at start-up; a failure is shown as Paste shows it. A change that
    // brings no text is not the one awaited.
    try {
        const std::string text = ReadClipboardText();
        if (text.empty())
            return false;
        FValue = ParseInteger(text, 0);
        UpdateDisplay();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
    return true;
}

void TfrmOrlet::CopyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = QString::fromStdString(FormatSigned(FValue));
    // Replaces every format the clipboard held. The clipboard owns the data from here on.
    const QPointer<WatchedText> data = new WatchedText(text);
    clipboard->setMimeData(data);
    if (clipboard->text() != text)
        throw ClipboardError();
    if (data)
        data->watch();
}

// A clipboard that cannot be opened fails the one command: the box says so here, in the handler,
// and the program goes on. On Exit the close is skipped, so the window stays open.
void TfrmOrlet::btnPasteClick()
{
    try {
        LoadFromClipboard();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}

void TfrmOrlet::btnCopyClick()
{
    try {
        CopyToClipboard();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}

void TfrmOrlet::btnExitClick()
{
    // Xwayland's clipboard goes over to the desktop only while one of its windows has the focus:
    // the window stays until the compositor has asked for the copy, or a short while.
    std::optional<TargetsRequestWatch> watch;
    if (LateStartValue::OnXwayland())
        watch.emplace();
    try {
        CopyToClipboard();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
        return;
    }
    if (watch && watch->watching())
        ProcessEventsWhile([&watch] { return !watch->asked(); }, DesktopAsksWaitMs);
    close();
}

} // namespace orlet
