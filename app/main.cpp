#include "app/application.h"
#include "app/startupmessages.h"
#include "shell/errorbox.h"
#include "ui/frmorlet.h"

#include "platform/session.h"
#include "platform/teardownbound.h"

#include <QMessageBox>

#include <exception>
#include <memory>

// The entry routine: no command line, no settings; the exit code is always 0.
int main(int argc, char** argv)
{
    // The command line is ignored, Qt's own options included: they could hide the window or move
    // it away from the corner it always opens in.
    static char name[] = "orlet";
    char* arguments[] = {argc > 0 && argv[0] ? argv[0] : name, nullptr};
    int count = 1;
    orlet::HoldStartupMessages();
    orlet::Application app(count, arguments);
    orlet::ReleaseStartupMessages();
    std::unique_ptr<orlet::TfrmOrlet> form;
    try {
        form = std::make_unique<orlet::TfrmOrlet>();
        form->show();
    } catch (const std::exception& error) {
        // No window: the box is the program's last word, and closing it ends the run.
        orlet::ShowException(QString::fromUtf8(error.what()));
    }
    app.exec();
    // The value is handed over by now: a desktop connection that will not close cannot keep us.
    orlet::BoundTeardown(orlet::Session::current());
    return 0;
}
