#include "ui/frmorlet.h"

#include "click/clickplayer.h"
#include "keeper/handover.h"
#include "shell/edit.h"
#include "shell/glyphbutton.h"
#include "shell/labelbox.h"
#include "shell/skinimage.h"
#include "shell/spinbutton.h"
#include "shell/spinedit.h"
#include "ui/codepage.h"
#include "ui/startvalue.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace orlet {
namespace {

// How long after the show a clipboard text still counts as the start value.
constexpr int LateStartValueWaitMs = 3000;

} // namespace

TfrmOrlet::TfrmOrlet(QWidget* parent, const Session& session)
    : QWidget(parent),
      FSession(session)
{
    setupUi(this);

    FSkin = new SkinImage(this);
    FSkin->lower();
    connect(FSkin, &SkinImage::mouseDown, this, &TfrmOrlet::FormMouseDown);
    // The prefix labels are disabled: presses on them go to the skin behind them.
    for (LabelBox* label :
         {lblStrPrefix, lblDecPrefix, lblHexPrefix, lblOctPrefix, lblBinPrefix, lblFloatPrefix})
        label->setMouseTarget(FSkin);
    FSkin->setPictureFile(QStringLiteral(":/skin.bmp"));

    FClick = new ClickPlayer(this);
    FHandOver = new HandOver(FSession, this);
    connect(FHandOver, &HandOver::finished, this, [this] {
        FHandedOver = true;
        close();
    });
    bindHandlers();
    // Escape resets from anywhere in the window: the form sees keys before its controls.
    qApp->installEventFilter(this);
    ReadDecimalSeparator();
    FitFontToFields();

    FUpdatingBits = false;
    FUpdatingNibbles = false;
    LoadFromClipboard();
}

TfrmOrlet::~TfrmOrlet() { qApp->removeEventFilter(this); }

void TfrmOrlet::bindHandlers()
{
    for (int bit = 0; bit < 32; ++bit)
        connect(boxes[bit], &QCheckBox::toggled, this, [this, bit] { b0Click(bit); });
    for (int k = 0; k < 8; ++k) {
        connect(nibbleEdits[k], &QLineEdit::textChanged, this, &TfrmOrlet::edtL0Change);
        SpinButton* button = nibbleButtons[k];
        connect(button, &SpinButton::upClick, this, [this, button] { btnL0UpClick(button); });
        connect(button, &SpinButton::downClick, this, [this, button] { btnL0DownClick(button); });
    }
    connect(edtDecSigned, &QLineEdit::textChanged, this, &TfrmOrlet::edtDecSignedChange);

    const struct {
        Edit* edit;
        void (TfrmOrlet::*exit)();
        void (TfrmOrlet::*keyDown)(int);
    } committing[] = {
        {edtHex, &TfrmOrlet::edtHexExit, &TfrmOrlet::edtHexKeyDown},
        {edtDecUnsigned, &TfrmOrlet::edtDecUnsignedExit, &TfrmOrlet::edtDecUnsignedKeyDown},
        {edtOct, &TfrmOrlet::edtOctExit, &TfrmOrlet::edtOctKeyDown},
        {edtBin, &TfrmOrlet::edtBinExit, &TfrmOrlet::edtBinKeyDown},
        {edtFloat, &TfrmOrlet::edtFloatExit, &TfrmOrlet::edtFloatKeyDown},
        {edtString, &TfrmOrlet::edtStringExit, &TfrmOrlet::edtStringKeyDown},
    };
    for (const auto& field : committing) {
        connect(field.edit, &Edit::exited, this, field.exit);
        connect(field.edit, &Edit::keyDown, this,
                [this, keyDown = field.keyDown](int key) { (this->*keyDown)(key); });
    }

    connect(btnNot, &QPushButton::clicked, this, &TfrmOrlet::btnNotClick);
    connect(btnShiftLeft, &QPushButton::clicked, this, &TfrmOrlet::btnShiftLeftClick);
    connect(btnShiftRight, &QPushButton::clicked, this, &TfrmOrlet::btnShiftRightClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmOrlet::btnResetClick);
    connect(btnPaste, &QPushButton::clicked, this, &TfrmOrlet::btnPasteClick);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmOrlet::btnCopyClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmOrlet::btnExitClick);
    connect(popStayOnTop, &QAction::triggered, this, &TfrmOrlet::popStayOnTopClick);
}

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TfrmOrlet::eventFilter(QObject* watched, QEvent* event)
{
    // While the clipboard is handed over on the way out, no click or key starts another command.
    if (FHandOver->running() && IsUserInput(event->type()))
        return true;
    // A key reaches the focused control first and then, if ignored, its parents; preview it once,
    // on its first delivery.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* first = QApplication::focusWidget();
        if (widget->window() == this && widget == (first ? first : this))
            FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmOrlet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The audio device is opened once the window is up, never on the way to the first show.
    if (!FShown) {
        FShown = true;
        QTimer::singleShot(0, FClick, &ClickPlayer::open);
        if (FSession.clipboardComesWithFocus()) {
            // The start-up read found nothing there: the text comes with the focus, after the show.
            // On X11 (Xwayland) only the bounded read may look at another owner's formats.
            auto* late = new LateStartValue(
                this, [this] { return LoadLateStartValue(); }, LateStartValueWaitMs, !FSession.onX11());
            // Every change of the value rewrites the signed field.
            connect(edtDecSigned, &QLineEdit::textChanged, late, &LateStartValue::userChangedValue);
        }
    }
}

void TfrmOrlet::closeEvent(QCloseEvent* event)
{
    if (!FHandedOver && FHandOver->needed()) {
        event->ignore();
        FHandOver->start();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmOrlet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    // Another family may run wider; the stored form sets the first font before its fields exist.
    if (event->type() == QEvent::FontChange && edtString)
        FitFontToFields();
    QWidget::changeEvent(event);
}

void TfrmOrlet::ReadDecimalSeparator()
{
    const std::string separator = ToCodePage(QLocale::system().decimalPoint());
    FDecimalSeparator = separator.size() == 1 && separator[0] != '?' ? separator[0] : '.';
}

} // namespace orlet
