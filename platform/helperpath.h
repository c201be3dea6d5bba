#pragma once
#include <QString>

namespace orlet {

// Where a private helper of the program is: the program's own folder plus the relative folder it
// is installed to (the build tree has the same layout). Empty when no such file is there, or a
// helper program is not executable, or a module not readable.
QString HelperPath(const QString& name);
QString HelperModulePath(const QString& name);

// For tests: look in this folder instead, for programs and modules alike; empty restores the
// folders beside the program.
void SetHelperFolder(const QString& folder);

} // namespace orlet
