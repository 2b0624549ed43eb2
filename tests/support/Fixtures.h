#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

// The read-only fixtures that configuring the build copied from tests/data.
inline QString fixturePath(const QString& relative) {
    return QStringLiteral(LANJIAN_FIXTURES "/") + relative;
}

// Fails the calling test, naming the file, unless every fixture is there.
// Called from initTestCase, it keeps a test program from running on
// missing input: none of its tests runs, and the failure says why.
inline void requireFixtures(const QStringList& relatives) {
    for (const QString& relative : relatives) {
        const QString path = fixturePath(relative);
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(QStringLiteral("missing fixture ") + path));
    }
}
