#pragma once

#include "interfaces/Progress.h"
#include "interfaces/Prompts.h"

#include <QList>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QTest>
#include <variant>

// Prompts answered from a script: each question takes the next queued
// answer, which must be of its kind. A question that was not scripted fails
// the running test.
class ScriptedPrompts : public Prompts {
public:
    // What a question showed: its text (or prompt), title and initial text,
    // or for a file dialog its title, filter and start directory.
    struct Question {
        QString kind;
        QStringList shown;
    };

    void answerYesNo(bool yes) { m_answers.append(YesNo{yes}); }
    void answerText(const QString& text) { m_answers.append(Text{text}); }
    void answerFile(const QString& path) { m_answers.append(File{path}); }
    void answerFolder(const QString& path) { m_answers.append(Folder{path}); }
    void answerColour(std::optional<QColor> colour) { m_answers.append(Colour{colour}); }
    void answerBackup(std::optional<qsizetype> index) { m_answers.append(Backup{index}); }
    // Prints into a PDF file at the path; no path cancels.
    void answerPrinter(std::optional<QString> pdfPath) { m_answers.append(Printer{pdfPath}); }
    void answerTrash(std::optional<TrashChoice> choice) { m_answers.append(Trash{choice}); }
    void answerVersion(std::optional<qsizetype> index) { m_answers.append(Version{index}); }

    const QList<Question>& questions() const { return m_questions; }
    // Each question as what it showed, joined by "|".
    QStringList asked() const {
        QStringList result;
        for (const Question& question : m_questions)
            result << question.shown.join(u'|');
        return result;
    }
    qsizetype unusedAnswers() const { return m_answers.size(); }

    // Progress dialogs are not questions: each one shown is recorded by its
    // title, and every step reported as "done/total what". The user presses
    // 取消 once cancelAfterSteps steps have been reported; never by default.
    void cancelProgressAfter(qsizetype steps) { m_cancelAfterSteps = steps; }
    const QStringList& progressTitles() const { return m_progressTitles; }
    const QStringList& progressSteps() const { return m_progressSteps; }

    bool askYesNo(const QString& text, const QString& title, Icon icon) override {
        const QString iconName =
            icon == Icon::Question ? QStringLiteral("question") : QStringLiteral("information");
        const auto answer = take<YesNo>({QStringLiteral("yes/no"), {text, title, iconName}});
        return answer && answer->yes;
    }
    QString askText(const QString& prompt, const QString& title,
                    const QString& initialText) override {
        const auto answer = take<Text>({QStringLiteral("text"), {prompt, title, initialText}});
        return answer ? answer->text : QString();
    }
    QString chooseFile(const QString& title, const QString& filter,
                       const QString& startDirectory) override {
        const auto answer = take<File>({QStringLiteral("file"), {title, filter, startDirectory}});
        return answer ? answer->path : QString();
    }
    QString chooseFolder(const QString& title, const QString& startDirectory) override {
        const auto answer = take<Folder>({QStringLiteral("folder"), {title, startDirectory}});
        return answer ? answer->path : QString();
    }
    std::optional<QColor> chooseColour(const QColor& initial) override {
        const auto answer = take<Colour>({QStringLiteral("colour"), {initial.name()}});
        return answer ? answer->colour : std::nullopt;
    }
    // Shows each backup as "date time size".
    std::optional<qsizetype> chooseBackup(const QList<BackupListing>& backups) override {
        QStringList shown;
        for (const BackupListing& backup : backups)
            shown << backup.date + u' ' + backup.time + u' ' + backup.size;
        const auto answer = take<Backup>({QStringLiteral("backup"), shown});
        return answer ? answer->index : std::nullopt;
    }
    // Shows the printed document's name.
    bool setUpPrinter(QPrinter& printer) override {
        const auto answer = take<Printer>({QStringLiteral("printer"), {printer.docName()}});
        if (!answer || !answer->pdfPath)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*answer->pdfPath);
        return true;
    }

    // Shows each deletion as "title former place deleted documents".
    std::optional<TrashChoice> chooseInTrash(const QList<TrashListing>& deletions) override {
        QStringList shown;
        for (const TrashListing& deletion : deletions)
            shown << QStringList{deletion.title, deletion.formerPlace, deletion.deleted,
                                 deletion.documents}
                         .join(u' ');
        const auto answer = take<Trash>({QStringLiteral("trash"), shown});
        return answer ? answer->choice : std::nullopt;
    }
    // Shows each version as "time name size"; no version's page is made.
    std::optional<qsizetype>
    chooseVersion(const QList<VersionListing>& versions,
                  const std::function<void(qsizetype, HtmlView&)>&) override {
        QStringList shown;
        for (const VersionListing& version : versions)
            shown << version.time + u' ' + version.name + u' ' + version.size;
        const auto answer = take<Version>({QStringLiteral("version"), shown});
        return answer ? answer->index : std::nullopt;
    }

    std::unique_ptr<Progress> showProgress(const QString& title) override {
        m_progressTitles << title;
        return std::make_unique<RecordedProgress>(*this);
    }

private:
    class RecordedProgress : public Progress {
    public:
        explicit RecordedProgress(ScriptedPrompts& prompts) : m_prompts(prompts) {}
        bool advance(qsizetype done, qsizetype total, const QString& what) override {
            m_prompts.m_progressSteps << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(what);
            return m_prompts.m_cancelAfterSteps < 0 ||
                   m_prompts.m_progressSteps.size() < m_prompts.m_cancelAfterSteps;
        }

    private:
        ScriptedPrompts& m_prompts;
    };

    struct YesNo {
        bool yes;
    };
    struct Text {
        QString text;
    };
    struct File {
        QString path;
    };
    struct Folder {
        QString path;
    };
    struct Colour {
        std::optional<QColor> colour;
    };
    struct Backup {
        std::optional<qsizetype> index;
    };
    struct Printer {
        std::optional<QString> pdfPath;
    };
    struct Trash {
        std::optional<TrashChoice> choice;
    };
    struct Version {
        std::optional<qsizetype> index;
    };
    using Answer = std::variant<YesNo, Text, File, Folder, Colour, Backup, Printer, Trash, Version>;

    template <class Kind> std::optional<Kind> take(const Question& question) {
        m_questions.append(question);
        if (m_answers.isEmpty() || !std::holds_alternative<Kind>(m_answers.front())) {
            const QByteArray message = "unscripted prompt " + question.kind.toUtf8() + ": " +
                                       question.shown.join(QStringLiteral(" | ")).toUtf8();
            QTest::qFail(message.constData(), __FILE__, __LINE__);
            return std::nullopt;
        }
        return std::get<Kind>(m_answers.takeFirst());
    }

    QList<Answer> m_answers;
    QList<Question> m_questions;
    QStringList m_progressTitles;
    QStringList m_progressSteps;
    qsizetype m_cancelAfterSteps = -1;
};
