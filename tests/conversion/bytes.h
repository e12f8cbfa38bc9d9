#pragma once
// The conversion works on bytes: tests compare QByteArrays made from them, NULs included.

#include <QByteArray>

#include <string>
#include <string_view>

inline QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}
inline QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}
