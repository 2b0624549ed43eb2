/*
 * Installs the package's MIME definition into a private XDG data directory, builds its cache with
 * update-mime-database, and asks gio for the content type of four files. initTestCase must run
 * first: it fills m_data, which each row puts ahead of /usr/share in XDG_DATA_DIRS, and it finds
 * m_gio. The data function writes four files into m_files: a knowledge base made by the program, a
 * copy of it without an extension, a plain SQLite file, and text named .db. Only the header, not
 * the name, can tell these files apart.
 */
#include "store/KnowledgeBase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

// The installed MIME type recognises a knowledge base by the application id
// in its header, whatever the file is called, and nothing else by it; as
// GLib's gio, the reference reader of the shared MIME database that file
// managers use, reads it.
class MimeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data; // an XDG data directory holding only the type
    // Holds the sample files and is removed together with the test object.
    QTemporaryDir m_files;
    // Path of the gio program, found once and reused by every row.
    QString m_gio;

private slots:
    void initTestCase() {
        QVERIFY(m_data.isValid() && m_files.isValid());
        const QString packages = m_data.filePath(QStringLiteral("mime/packages"));
        QVERIFY(QDir().mkpath(packages));
        // LANJIAN_MIME_PACKAGE is a macro holding the package file's path; the file must sit under
        // mime/packages for update-mime-database to read it.
        QVERIFY(QFile::copy(QStringLiteral(LANJIAN_MIME_PACKAGE),
                            packages + QStringLiteral("/lanjian.xml")));
        const QString updater =
            QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        QVERIFY2(!updater.isEmpty(), "update-mime-database (shared-mime-info) is needed");
        // Exit status 0 means the database under m_data's mime directory was built from the
        // package.
        QCOMPARE(QProcess::execute(updater, {m_data.filePath(QStringLiteral("mime"))}), 0);
        m_gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        QVERIFY2(!m_gio.isEmpty(), "gio (libglib2.0-bin) is needed");
    }

    void recognisesKnowledgeBasesByTheirHeader_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("knowledgeBase");
        const QString folder = m_files.path();
        // The program's own writer makes the file; the copy keeps the same bytes under a name
        // without .db.
        QVERIFY(writeNewKnowledgeBase(folder, QStringLiteral("笔记")) == Creation::Written);
        QVERIFY(QFile::copy(newKnowledgeBasePath(folder, QStringLiteral("笔记")),
                            folder + QStringLiteral("/改了名字")));
        sqlite3* plain = nullptr;
        // A SQLite file with one table but without the program's application id; gio must not take
        // it for a knowledge base.
        sqlite3_open(QFile::encodeName(folder + QStringLiteral("/别的.db")).constData(), &plain);
        sqlite3_exec(plain, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
        sqlite3_close(plain);
        QFile text(folder + QStringLiteral("/文字.db"));
        QVERIFY(text.open(QIODevice::WriteOnly) &&
                text.write("not a database, whatever its name") > 0);
        text.close();

        QTest::newRow("made by the program") << folder + QStringLiteral("/笔记.db") << true;
        QTest::newRow("renamed, no extension") << folder + QStringLiteral("/改了名字") << true;
        QTest::newRow("another SQLite file") << folder + QStringLiteral("/别的.db") << false;
        QTest::newRow("text named .db") << folder + QStringLiteral("/文字.db") << false;
    }
    void recognisesKnowledgeBasesByTheirHeader() {
        QFETCH(QString, file);
        QFETCH(bool, knowledgeBase);
        QProcess gio;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Putting m_data first lets gio find the test type without a system-wide install, while
        // /usr/share still supplies the standard types.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                           m_data.path() + QStringLiteral(":/usr/share"));
        gio.setProcessEnvironment(environment);
        gio.start(m_gio, {QStringLiteral("info"), QStringLiteral("-a"),
                          QStringLiteral("standard::content-type"), file});
        QVERIFY(gio.waitForFinished(30000));
        // gio prints the attribute as "name: value", so the trimmed text after the last colon is
        // the type.
        const QByteArray type = gio.readAllStandardOutput().split(':').last().trimmed();
        QCOMPARE(type == "application/x-lanjian-knowledge-base", knowledgeBase);
    }
};

QTEST_MAIN(MimeTest)
#include "tst_mime.moc"
