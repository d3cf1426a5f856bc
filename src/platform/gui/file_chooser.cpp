/*
 * Implements the Qt file dialogs and converts filters from the system's "description|patterns"
 * form to Qt's. Both choosers build a QFileDialog in the start folder, configure it for save or
 * open, and hand it to runDialog, which runs it window-modal and returns the first selected file.
 * A save dialog's default suffix comes from the first "*.ext" pattern of the filter.
 */
#include "platform/gui/file_chooser.h"

#include "platform/gui/qt_text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace korvane {

namespace {

// The dialogs open in the user's documents folder (the home folder when there is none), not in
// whatever folder the program was started from.
QString startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::optional<std::filesystem::path> runDialog(QFileDialog& dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Only the first selection is returned; both file modes used here let the user pick one file.
    return pathFromQt(dialog.selectedFiles().constFirst());
}

// "*.txt" of the first pattern of the filter, without "*.".
QString firstExtension(const QString& systemFilter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(systemFilter);
    // For "文本文件(*.txt)|*.txt" this yields "txt"; a filter with no such pattern yields an empty
    // suffix, so none is added.
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

std::optional<std::filesystem::path> QtFileChooser::chooseSaveFile(QWidget* owner, const QString& suggestedName,
                                                                   const QString& filter)
{
    QFileDialog dialog(owner, {}, startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(qtFileFilter(filter));
    dialog.setDefaultSuffix(firstExtension(filter));
    dialog.selectFile(suggestedName);
    return runDialog(dialog);
}

std::optional<std::filesystem::path> QtFileChooser::chooseOpenFile(QWidget* owner, const QString& filter)
{
    QFileDialog dialog(owner, {}, startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(qtFileFilter(filter));
    return runDialog(dialog);
}

QString qtFileFilter(const QString& systemFilter)
{
    const QStringList parts = systemFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Taken two at a time; an odd trailing description gets no patterns and is kept alone.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        // Otherwise the patterns are appended in parentheses: "Text|*.txt;*.log" becomes "Text
        // (*.txt *.log)".
        if (description.contains(QLatin1Char('(')) || patterns.isEmpty())
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace korvane
