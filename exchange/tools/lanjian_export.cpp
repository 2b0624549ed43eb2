// lanjian-export KNOWLEDGE_BASE.db OUT_DIR [--markdown] [--data DATA_DIR]
//
// Exports a whole knowledge base as a static website (or as Markdown files)
// into OUT_DIR, which must not exist yet or be empty, for scripts and
// backups. It only reads the knowledge base. Exit codes: 0 written, 1 wrong
// arguments, 2 the knowledge base cannot be read, 3 it is damaged, 4 the
// output cannot be written.

#include "app/RunDirectory.h"
#include "exchange/BranchExport.h"
#include "interfaces/DataDirectory.h"
#include "interfaces/Progress.h"
#include "store/DatabaseConnection.h"
#include "store/FileKind.h"
#include "store/KnowledgeBase.h"
#include "store/RecordSet.h"
#include "store/Statements.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

enum ExitCode { Written = 0, WrongArguments = 1, Unreadable = 2, Damaged = 3, NotWritable = 4 };

int fail(ExitCode code, const QString& message) {
    QTextStream(stderr) << "lanjian-export: " << message << Qt::endl;
    return code;
}

// The description line of the connection's error text.
QString describedError(const QString& errorText) {
    const QString line = errorText.section(u"\r\n"_s, 0, 0);
    return line.startsWith(u"Description: "_s) ? line.mid(13) : line;
}

// Qt's own notes about its environment (no runtime directory, no display)
// are no failures of the export: stderr carries the tool's messages alone.
void dropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << message << Qt::endl;
}

class QuietProgress : public Progress {
public:
    bool advance(qsizetype, qsizetype, const QString&) override { return true; }
};

} // namespace

int main(int argc, char* argv[]) {
    // QTextDocument converts the Markdown and needs a GUI application, but
    // nothing is ever shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "minimal");
    qInstallMessageHandler(dropQtNotes);
    QGuiApplication application(argc, argv);
    // The program's own data directory, as the window finds it.
    QCoreApplication::setApplicationName(u"lanjian"_s);

    QCommandLineParser arguments;
    arguments.setApplicationDescription(
        u"把岚笺知识库导出为网页（或 Markdown 文件），只读取知识库。\n"
        "退出码：0 已导出，1 参数有误，2 无法读取知识库，3 知识库已损坏，4 无法写入输出文件夹。"_s);
    arguments.addHelpOption();
    arguments.addPositionalArgument(u"知识库文件"_s, u"要导出的知识库文件（*.db）"_s);
    arguments.addPositionalArgument(u"输出文件夹"_s, u"导出到的文件夹：尚不存在，或是空的"_s);
    const QCommandLineOption markdown(u"markdown"_s, u"导出为 Markdown 文件，而不是网页"_s);
    const QCommandLineOption data(
        u"data"_s, u"图片和附件所在的数据目录（默认：程序的 Data 目录）"_s, u"数据目录"_s);
    arguments.addOption(markdown);
    arguments.addOption(data);
    if (!arguments.parse(QCoreApplication::arguments()))
        return fail(WrongArguments, arguments.errorText());
    if (arguments.isSet(u"help"_s))
        arguments.showHelp(Written);
    const QStringList positional = arguments.positionalArguments();
    if (positional.size() != 2)
        return fail(WrongArguments, u"用法：lanjian-export 知识库文件 输出文件夹 [--markdown]"_s);

    const QString knowledgeBase = QFileInfo(positional[0]).absoluteFilePath();
    const QString folder = QFileInfo(positional[1]).absoluteFilePath();
    switch (fileKindAt(knowledgeBase)) {
    case FileKind::Missing:
        return fail(Unreadable, u"找不到知识库文件【"_s + knowledgeBase + u"】"_s);
    case FileKind::RegularFile:
        break;
    default:
        return fail(Unreadable, notRegularFileReason(knowledgeBase));
    }
    const std::atomic<bool> never = false;
    const FileCheck check = checkKnowledgeBase(knowledgeBase, never);
    if (check.verdict == FileCheck::Verdict::Damaged)
        return fail(Damaged, u"知识库文件【"_s + knowledgeBase + u"】已损坏："_s + check.detail);
    DatabaseConnection connection;
    if (!connection.open(knowledgeBase, QString()))
        return fail(Unreadable, describedError(connection.errorText()));
    RecordSet probe;
    probe.setConnection(&connection);
    probe.open(selectTopLevel());
    if (probe.recordCount() < 0)
        return fail(Unreadable, u"【"_s + knowledgeBase + u"】不是岚笺知识库"_s);

    const QString dataDirectory =
        arguments.isSet(data)
            ? QFileInfo(arguments.value(data)).absoluteFilePath()
            : dataDirectoryOf(chooseRunDirectory(QCoreApplication::applicationDirPath()));
    const bool made = !QFileInfo::exists(folder) && QDir().mkpath(folder);
    QuietProgress progress;
    const ExportOutcome outcome = exportBranch(
        {connection, u"0"_s, QFileInfo(knowledgeBase).completeBaseName(), dataDirectory},
        arguments.isSet(markdown) ? ExportKind::Markdown : ExportKind::Website, folder, progress);
    if (outcome.kind != ExportOutcome::Kind::Written) {
        if (made)
            QDir().rmdir(folder);
        return fail(NotWritable, exportReport(outcome, folder));
    }
    if (outcome.unreadableItems > 0)
        return fail(Damaged, exportReport(outcome, folder));
    QTextStream(stdout) << exportReport(outcome, folder) << Qt::endl;
    return Written;
}
