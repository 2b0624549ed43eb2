// The program in a process of its own, for the test that kills it while the
// user types: the real main window, on the offscreen platform, over the run
// directory given (whose Setting.ini names the knowledge base). It starts
// adding a document from 编辑(&E), types the name, summary and body given,
// says "draft written" once the draft on disk holds them, and then waits to
// be killed.
//
//   app_worker <run directory> <name> <summary> <body>

#include "app/ApplicationContext.h"
#include "app/MainWindow.h"
#include "app/MainWindowControls.h"
#include "documents/Drafts.h"
#include "interfaces/DataDirectory.h"
#include "interfaces/Progress.h"
#include "interfaces/Prompts.h"
#include "tests/app/support/WindowDriver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

namespace {

// Nobody answers: every question is declined.
class DecliningPrompts : public Prompts {
public:
    bool askYesNo(const QString&, const QString&, Icon) override { return false; }
    QString askText(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
    std::optional<qsizetype> chooseBackup(const QList<BackupListing>&) override {
        return std::nullopt;
    }
    bool setUpPrinter(QPrinter&) override { return false; }
    std::optional<TrashChoice> chooseInTrash(const QList<TrashListing>&) override {
        return std::nullopt;
    }
    std::optional<qsizetype>
    chooseVersion(const QList<VersionListing>&,
                  const std::function<void(qsizetype, HtmlView&)>&) override {
        return std::nullopt;
    }
    std::unique_ptr<Progress> showProgress(const QString&) override {
        struct Uncancelled : Progress {
            bool advance(qsizetype, qsizetype, const QString&) override { return true; }
        };
        return std::make_unique<Uncancelled>();
    }
};

bool waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(60000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fputs("usage: app_worker <run directory> <name> <summary> <body>\n", stderr);
        return 2;
    }
    const QString& runDirectory = arguments[1];
    ApplicationContext context(runDirectory);
    DecliningPrompts prompts;
    MainWindow window(context, prompts);
    window.show();
    if (!waitFor([&] { return context.database().connection.isConnected(); })) {
        std::fputs("the knowledge base did not open\n", stderr);
        return 1;
    }
    window.menus().addDocument->trigger();
    const MainWindowControls& controls = window.controls();
    WindowDriver::typeText(controls.nameBox, arguments[2]);
    WindowDriver::typeText(controls.keyBox, arguments[3]);
    WindowDriver::typeText(controls.codeBox, arguments[4]);

    const QString knowledgeBase =
        runDirectory + QLatin1Char('/') + context.settings().readText(knowledgeBaseKey, QString());
    const QString draftFile = draftFilePath(dataDirectoryOf(runDirectory), knowledgeBase);
    const bool written = waitFor([&] {
        QFile file(draftFile);
        const std::optional<Draft> draft =
            file.open(QIODevice::ReadOnly) ? decodeDraft(file.readAll()) : std::nullopt;
        return draft && draft->session.name == arguments[2] &&
               draft->session.summary == arguments[3] && draft->session.body == arguments[4];
    });
    if (!written) {
        std::fputs("no draft was written\n", stderr);
        return 1;
    }
    std::puts("draft written");
    std::fflush(stdout);
    return QApplication::exec();
}
