// A plain window for the end-to-end tests to put behind the program: it prints every button press
// it receives as "press <button> <x> <y>" (window coordinates) on standard output, at once.
// Given a width and a height it keeps that size, so that a tiling compositor floats it like the
// program; without, it can be resized and such a compositor tiles it.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Recorder : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        std::printf("press %d %d %d\n", int(event->button()), at.x(), at.y());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Recorder window;
    window.setWindowTitle(QStringLiteral("press recorder"));
    window.setWindowFlag(Qt::FramelessWindowHint); // no decoration: the window is its content
    if (argc > 2)
        window.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return app.exec();
}
