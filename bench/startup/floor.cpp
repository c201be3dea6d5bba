// The floor for start-up: the least a Qt Widgets program with a window like ours can cost,
// a frameless 655 x 472 window holding 60 stock controls, all shown at once.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setFixedSize(655, 472);
    for (int i = 0; i < 32; ++i) {
        auto* box = new QCheckBox(&window);
        box->setGeometry(10 + (31 - i) * 20, 10, 18, 18);
    }
    for (int i = 0; i < 16; ++i) {
        auto* edit = new QLineEdit(QStringLiteral("0"), &window);
        edit->setGeometry(10 + (i % 8) * 80, 40 + (i / 8) * 40, 70, 30);
    }
    for (int i = 0; i < 12; ++i) {
        auto* button = new QPushButton(QStringLiteral("Button %1").arg(i), &window);
        button->setGeometry(10 + (i % 6) * 105, 400 + (i / 6) * 34, 100, 30);
    }
    window.show();
    return app.exec();
}
