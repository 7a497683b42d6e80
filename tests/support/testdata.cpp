/*
 * Finds fixtures under the directory compiled in as KORVEL_TEST_DATA and fills in their
 * placeholders.
 */
#include "testdata.h"

#include <QFile>

namespace TestData {

QString path(const QString& name)
{
    return QStringLiteral(KORVEL_TEST_DATA "/") + name;
}

QByteArray read(const QString& name, const QList<QPair<QByteArray, QByteArray>>& values)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray content = file.readAll();
    // Pairs apply in turn, so a value holding a later pair's @KEY@ is itself replaced.
    for (const auto& [key, value] : values)
        content.replace('@' + key + '@', value);
    return content;
}

} // namespace TestData
