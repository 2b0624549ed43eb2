/*
 * Starts the program. It sets the application's name, desktop id and icon, installs Qt's own
 * Chinese texts, and reads an optional knowledge base file from the command line. It then builds
 * the context, the prompts and the main window and runs the event loop until it ends. The window
 * is told of the given file before it is shown, because the window's first activation is what
 * opens a knowledge base.
 */
#include "app/Program.h"

#include "app/ApplicationContext.h"
#include "app/DialogPrompts.h"
#include "app/MainWindow.h"
#include "app/RunDirectory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

// Loads the qtbase_zh_CN catalogue from Qt's translations directory. Returns false when it cannot
// be loaded or installed; the caller ignores this and goes on with Qt's untranslated texts.
bool installChineseQtTranslations(QTranslator& translator) {
    if (!translator.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

int runProgram(QApplication& application) {
    // Names the per-user data directory, used when the program's own
    // directory cannot be written.
    QCoreApplication::setApplicationName(QStringLiteral("lanjian"));
    // The installed desktop entry and icon carry the program's id.
    QGuiApplication::setDesktopFileName(QStringLiteral(LANJIAN_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(LANJIAN_APP_ID)));
    // The application keeps only a pointer to an installed translator, so this one lives on this
    // frame until exec returns.
    QTranslator qtTexts;
    installChineseQtTranslations(qtTexts);

    QCommandLineParser arguments;
    arguments.setApplicationDescription(QStringLiteral("岚笺学习机"));
    arguments.addHelpOption();
    arguments.addPositionalArgument(QStringLiteral("知识库文件"),
                                    QStringLiteral("要打开的知识库文件（*.db）"),
                                    QStringLiteral("[知识库文件]"));
    // The help option and any command line error are handled here by printing and exiting.
    arguments.process(application);

    ApplicationContext context(chooseRunDirectory(QCoreApplication::applicationDirPath()));
    DialogPrompts prompts;
    MainWindow window(context, prompts);
    // Only the first positional argument is used. It is made absolute so the path does not depend
    // on the working directory.
    if (!arguments.positionalArguments().isEmpty())
        window.openAtStart(
            QFileInfo(arguments.positionalArguments().constFirst()).absoluteFilePath());
    window.show();
    return application.exec();
}
