#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The texts of imported files as item texts: decoding, the front matter of
// Markdown files, the conversions to HTML and the picture references in it.
// Pure functions; nothing here reads or writes a file.

// The file's text: UTF-8 or UTF-16 when it starts with their byte order mark,
// UTF-8 when it is valid UTF-8, else GB18030 (the code page of Chinese
// Windows editors and of the old program, of which GBK is a part). No value
// when it is none of these.
std::optional<QString> decodeFileText(const QByteArray& bytes);

// A Markdown file split at its front matter: the block between a first line
// "---" and the next line "---", whose keys title and summary are read as
// JSON double-quoted strings, YAML single-quoted strings or plain text. A
// file without such a block is all body.
struct FrontMatter {
    QString title;
    QString summary;
    QString body;
};
FrontMatter splitFrontMatter(const QString& text);

// Markdown (GitHub's dialect) as HTML, through QTextDocument: the body of the
// page it writes, without the page's head and its font. HTML written in the
// Markdown shows as text. Nothing the text names is loaded. Empty for a text
// of blanks.
QString markdownToHtml(const QString& markdown);

// Plain text as HTML: escaped, every line break (CR LF, LF or CR) written as
// "<br/>" followed by a line feed.
QString plainTextToHtml(const QString& text);
