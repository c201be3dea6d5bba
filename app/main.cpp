#include "application.h"
#include "errorbox.h"
#include "frmorlet.h"
#include "clipboard.h"

#include <exception>

// The entry routine: no command line, no settings; the exit code is always 0.
int main(int argc, char** argv)
{
    orlet::Application app(argc, argv);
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
