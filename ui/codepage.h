#pragma once
#include <QString>

#include <string>
#include <string_view>

namespace orlet {

// The value layer works on bytes of the Windows-1252 code page, the one the window's texts use.
// Its five unassigned bytes stand for the C1 controls of the same number, so every byte 00..FF
// maps to one character and back; a character outside the code page becomes "?".
std::string ToCodePage(const QString& text);
QString FromCodePage(std::string_view bytes);

} // namespace orlet
