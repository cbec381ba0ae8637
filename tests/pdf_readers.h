#pragma once
// The PDF readers the tests hold the writer's files against: poppler (its
// text output in both orders and its search), MuPDF and pdf.js. A test
// that includes this defines TEST_SOURCE_DIR (the tests' folder) and
// MERVANE_PDFJS_DIR (where the build installed pdf.js).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qt_test_support.h"

namespace mervane::testing {

// A program's standard output; its exit code (-1: it crashed or never ran)
// and standard error when asked for.
inline QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr,
                       QString* errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart ? p.exitCode() : -1;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString PdfjsDir() { return QStringLiteral(MERVANE_PDFJS_DIR "/node_modules/pdfjs-dist"); }

// Debian's own Python, which has the Poppler bindings, before another on the
// path.
inline QString SystemPython()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// poppler's search (poppler_find.py through Debian's Python and its Poppler
// bindings): the texts of `sought` it finds, one a line; nullopt without the
// bindings.
inline std::optional<QString> PopplerFinds(const QString& file, const QStringList& sought)
{
    const QString python = SystemPython();
    if (python.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(python, {QStringLiteral(TEST_SOURCE_DIR "/poppler_find.py"), file});
    p.write(sought.join(QLatin1Char('\n')).toUtf8() + '\n');
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file's text as each reader extracts it, and what poppler's search finds
// of `sought`. pdf.js needs node and the build tree's copy; poppler's search
// the Python bindings (python3-gi, gir1.2-poppler-0.18). Without them a
// reader is left out, unless MERVANE_REQUIRE_PDFJS or MERVANE_REQUIRE_POPPLER
// says it must be there.
inline std::vector<std::pair<std::string, QString>> ExtractedByEachReader(const QString& file,
                                                                          const QStringList& sought)
{
    std::vector<std::pair<std::string, QString>> readers = {
        {"pdftotext -raw", PdfText(file)},
        {"pdftotext -layout", PdfText(file, QStringLiteral("-layout"))},
        {"mutool", RunTool(QStringLiteral("mutool"), {"draw", "-F", "txt", "-o", "-", file})},
    };
    const bool pdfjs = QFileInfo::exists(PdfjsDir() + QStringLiteral("/legacy/build/pdf.mjs"))
                       && !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty();
    if (pdfjs)
        readers.push_back({"pdf.js", RunTool(QStringLiteral("node"),
                                             {QStringLiteral(TEST_SOURCE_DIR "/pdf_text.mjs"), PdfjsDir(), file})});
    else if (!qEnvironmentVariableIsEmpty("MERVANE_REQUIRE_PDFJS"))
        ADD_FAILURE() << "pdf.js or node is missing and MERVANE_REQUIRE_PDFJS is set";
    if (const std::optional<QString> found = PopplerFinds(file, sought))
        readers.push_back({"poppler find_text", *found});
    else if (!qEnvironmentVariableIsEmpty("MERVANE_REQUIRE_POPPLER"))
        ADD_FAILURE() << "poppler's Python bindings are missing and MERVANE_REQUIRE_POPPLER is set";
    return readers;
}

// Whether a reader gave `text` back; poppler's search, whether it found it.
// MuPDF's text output ignores /ActualText: where a dotted line is drawn with
// more periods than its label has, the periods that stand for no text leave a
// gap, and MuPDF puts a second space after them. Its words are still the
// label's, so for it runs of spaces count as one.
inline bool GaveBack(const std::string& reader, const QString& extracted, const QString& text)
{
    if (reader == "poppler find_text")
        return extracted.split(QLatin1Char('\n')).contains(text);
    if (reader != "mutool")
        return extracted.contains(text);
    const auto words = [](QString t) {
        return t.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
    };
    return words(extracted).contains(words(text));
}

} // namespace mervane::testing
