// Leaks one small block from a slot that a timer calls inside the event loop, where our own
// faults happen: LeakSanitizer must report it even though Qt's event delivery is on the stack.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

int* volatile lastBlock = nullptr;

[[gnu::noinline]] void LeakFromTimerSlot()
{
    lastBlock = new int[4] {1, 2, 3, 4};
    lastBlock = nullptr; // the only pointer to the block is gone
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, &LeakFromTimerSlot);
    return QCoreApplication::exec();
}
