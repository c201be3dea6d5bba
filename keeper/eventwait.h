#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>

namespace orlet {

// Runs the event loop while keepGoing() holds, for at most ms milliseconds: how another program
// takes what we copied while we wait, and how Qt learns that it has. Clicks and keys wait
// meanwhile, so that no command starts over inside the one that waits.
template <typename Condition> void ProcessEventsWhile(Condition keepGoing, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (keepGoing() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

} // namespace orlet
