#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace korvane {

// The file dialog of a window, in place of the system's common dialog: a save or an open dialog
// with a filter, answering the chosen path or nothing when the user cancels. Tests replace it.
class FileChooser
{
public:
    virtual ~FileChooser() = default;

    // A save dialog suggesting the file name; filter in the system's form ("文本文件(*.txt)|*.txt").
    virtual std::optional<std::filesystem::path> chooseSaveFile(QWidget* owner, const QString& suggestedName,
                                                                const QString& filter) = 0;
    // An open dialog with an empty file name.
    virtual std::optional<std::filesystem::path> chooseOpenFile(QWidget* owner, const QString& filter) = 0;
};

// QFileDialog, modal to its owner, opening in the user's documents folder. A save without an extension
// gets the filter's first one.
class QtFileChooser final : public FileChooser
{
public:
    std::optional<std::filesystem::path> chooseSaveFile(QWidget* owner, const QString& suggestedName,
                                                        const QString& filter) override;
    std::optional<std::filesystem::path> chooseOpenFile(QWidget* owner, const QString& filter) override;
};

// A filter in the system's form, pairs of "description|patterns" joined by "|", in Qt's form:
// one "description (patterns)" per pair, joined by ";;"; a description that already names its
// patterns in parentheses is kept as it is ("文本文件(*.txt)|*.txt" gives "文本文件(*.txt)").
QString qtFileFilter(const QString& systemFilter);

} // namespace korvane
