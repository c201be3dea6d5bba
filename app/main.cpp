#include "app/application.h"
#include "keeper/handover.h"
#include "shell/errorbox.h"
#include "ui/frmorlet.h"

#include <exception>

// The entry routine: no command line, no settings; the exit code is always 0.
int main(int argc, char** argv)
{
    // The command line is ignored, Qt's own options included: they could hide the window or move
    // it away from the corner it always opens in.
    static char name[] = "orlet";
    char* arguments[] = {argc > 0 && argv[0] ? argv[0] : name, nullptr};
    int count = 1;
    orlet::Application app(count, arguments);
    try {
        orlet::TfrmOrlet form;
        form.show();
        app.exec();
        // On X11 the text we own dies with us unless someone takes it over.
        orlet::KeepClipboardAfterExit();
    } catch (const std::exception& error) {
        orlet::ShowException(QString::fromUtf8(error.what()));
    }
    return 0;
}
