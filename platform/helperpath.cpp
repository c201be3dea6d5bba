/*
 * Builds an absolute path to a helper and returns it only if the file passes a check made at that
 * moment. The injected folder is one static string shared by both lookups, so a change affects the
 * calls after it.
 */
#include "platform/helperpath.h"

#include "platform/installdirs.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orlet {
namespace {

QString& InjectedFolder()
{
    static QString folder;
    return folder;
}

QString Locate(const char* relativeFolder, const QString& name)
{
    // An injected folder is used as it stands, without relativeFolder added.
    const QString folder = InjectedFolder().isEmpty()
        ? QCoreApplication::applicationDirPath() + u'/' + QLatin1String(relativeFolder)
        : InjectedFolder();
    return QFileInfo(folder + u'/' + name).absoluteFilePath();
}

} // namespace

QString HelperPath(const QString& name)
{
    const QFileInfo file(Locate(HelperProgramFolder, name));
    return file.isFile() && file.isExecutable() ? file.filePath() : QString();
}

QString HelperModulePath(const QString& name)
{
    const QFileInfo file(Locate(HelperModuleFolder, name));
    return file.isFile() && file.isReadable() ? file.filePath() : QString();
}

void SetHelperFolder(const QString& folder) { InjectedFolder() = folder; }

} // namespace orlet
