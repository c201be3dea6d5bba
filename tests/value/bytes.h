#pragma once
// Conversions between QtTest's table types and the value layer's byte strings.
#include <QByteArray>

#include <string>

// The row's text as the bytes the value layer reads.
inline std::string Bytes(const QByteArray& text)
{
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

// Bits as eight upper-case hexadecimal digits, for readable comparisons.
inline QByteArray Hex(quint32 bits) { return QByteArray::number(bits, 16).toUpper().rightJustified(8, '0'); }
