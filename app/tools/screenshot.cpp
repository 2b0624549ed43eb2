// Renders the main window, with a small sample knowledge base open, to a PNG
// file on the offscreen platform:
//   lanjian_screenshot [--dark] [--edit] <file.png>
// --dark renders it on a dark desktop palette, --edit shows the edit page
// with a document being written.
#include "app/ApplicationContext.h"
#include "app/DialogPrompts.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "look/DesignColours.h"
#include "store/ItemRecords.h"
#include "store/KnowledgeBase.h"
#include "store/Statements.h"

#include <QApplication>
#include <QAction>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTranslator>
#include <cstdio>

namespace {

// Writes the sample knowledge base into runDirectory and names it in
// Setting.ini, so that the window opens it as at any start.
bool writeSample(const QString& runDirectory) {
    const QString name = QStringLiteral("我的笔记");
    if (writeNewKnowledgeBase(runDirectory, name) != Creation::Written)
        return false;
    // The table is created on a connection of its own after the file is written, because the items
    // below need it; a failure to open or create ends the run with false.
    DatabaseObjects database;
    if (!database.connection.open(newKnowledgeBasePath(runDirectory, name), QString()) ||
        !database.connection.execute(createItemTable()))
        return false;
    addDirectory(database, QStringLiteral("0"), QStringLiteral("C++ 学习笔记"), QString(),
                 QString());
    addDirectory(database, QStringLiteral("0"), QStringLiteral("Qt 界面"), QString(), QString());
    addDocument(database, QStringLiteral("0"), QStringLiteral("读书摘录"),
                QStringLiteral("随手记下的句子"), QStringLiteral("<p>学而时习之</p>"));
    addDocument(database, QStringLiteral("1"), QStringLiteral("智能指针"),
                QStringLiteral("unique_ptr 与 shared_ptr"), QStringLiteral("<h2>智能指针</h2>"));
    Settings(runDirectory + QStringLiteral("/Setting.ini"))
        .writeText(knowledgeBaseKey, name + QStringLiteral(".db"));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList options;
    // The last argument is always the output file, so only argv[1] to argv[argc-2] are taken as
    // options: for "--dark out.png" the options hold just "--dark". removeAll accepts a flag given
    // twice, and anything left over is an unknown option.
    for (int i = 1; i < argc - 1; ++i)
        options << QString::fromLocal8Bit(argv[i]);
    const bool dark = options.removeAll(QStringLiteral("--dark")) > 0;
    const bool editing = options.removeAll(QStringLiteral("--edit")) > 0;
    // Exit code 2 marks a usage error; 1 marks a failure to write.
    if (argc < 2 || !options.isEmpty()) {
        std::fprintf(stderr, "usage: lanjian_screenshot [--dark] [--edit] <file.png>\n");
        return 2;
    }
    // The platform is chosen when QApplication is constructed, so the variable must be set before
    // it; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The palette is set before any window exists, so every widget is created with it.
    if (dark)
        QApplication::setPalette(sampleDarkPalette());
    QTranslator qtTexts;
    installChineseQtTranslations(qtTexts);

    // The temporary directory, holding the sample and its Setting.ini, is removed when main
    // returns; window, declared later, is destroyed before it.
    QTemporaryDir runDirectory;
    if (!writeSample(runDirectory.path())) {
        std::fprintf(stderr, "cannot write the sample knowledge base\n");
        return 1;
    }
    ApplicationContext context(runDirectory.path());
    DialogPrompts prompts;
    MainWindow window(context, prompts);
    window.show();
    // Events are handled after showing and again after activating, so the window is laid out and
    // active before it is grabbed.
    QApplication::processEvents();
    window.activateWindow();
    QApplication::processEvents();
    if (editing) {
        // Triggering the menu action opens the edit page as a user would; the boxes are then
        // filled and the events handled so that the text is drawn.
        window.menus().addDocument->trigger();
        const MainWindowControls& controls = window.controls();
        controls.nameBox->setText(QStringLiteral("模板与泛型"));
        controls.keyBox->setText(QStringLiteral("函数模板、类模板与概念"));
        controls.codeBox->setPlainText(QStringLiteral(
            "<h2>函数模板</h2>\n<!-- 先写最简单的例子 -->\n<p>一个函数，<b>多种类型</b>：</p>\n"
            "<pre class=\"code\">template &lt;typename T&gt;\nT larger(T a, T b);</pre>\n"));
        QApplication::processEvents();
    }

    const QString file = QString::fromLocal8Bit(argv[argc - 1]);
    // grab renders the window's widgets into a pixmap, and save picks the image format from the
    // file's suffix.
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
