#ifndef TESTDATA_H
#define TESTDATA_H

// The suite's fixture files (tests/data): device files, manifests, settings, scripts.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace TestData {

// The file's path, e.g. path("manifests/systemwide.xml").
QString path(const QString& name);

// The file's content with each @KEY@ replaced by its value; empty when it is missing.
QByteArray read(const QString& name, const QList<QPair<QByteArray, QByteArray>>& values = {});

} // namespace TestData

#endif
