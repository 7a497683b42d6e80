#ifndef STBAPITEST_H
#define STBAPITEST_H

// Shared by the tests of the stand-in libstbapi.

#include <QByteArray>
#include <QTest>

#include <string>

namespace QTest {
template <>
inline char* toString(const std::string& text)
{
    return QTest::toString(QByteArray::fromStdString(text));
}
} // namespace QTest

#endif
