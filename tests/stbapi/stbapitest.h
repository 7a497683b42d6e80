#ifndef STBAPITEST_H
#define STBAPITEST_H

// Shared by the tests of the stand-in libstbapi.

#include <QByteArray>
#include <QTest>

#include <optional>
#include <string>

namespace QTest {
template <>
inline char* toString(const std::string& text)
{
    return QTest::toString(QByteArray::fromStdString(text));
}

// A device text; none: its query fails.
template <>
inline char* toString(const std::optional<std::string>& text)
{
    return text ? toString(*text) : qstrdup("none");
}
} // namespace QTest

#endif
