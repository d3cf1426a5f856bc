#pragma once

#include <QFile>
#include <QString>

class QUrl;

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

// The one pair of conversions between the logic's GBK texts and Qt's strings. A character that
// GBK cannot hold (an emoji, say) becomes '?': the text is never dropped.
QString qtText(std::string_view gbkText);
std::string gbkText(const QString& text);
// For a text that is stored (a rule box): gbkText() and the first character of the text that GBK
// cannot hold (0 when it holds them all), so that nothing becomes "?" unnoticed.
struct CheckedGbkText {
    std::string text;
    char32_t unheld = 0;
};
CheckedGbkText checkedGbkText(const QString& text);
// What a box shows for gbkText, a correction of the GBK form of the box's `typed` text that
// removes or replaces characters but never removes, adds or moves a "?": qtText(gbkText), with
// each "?" that stood for a character of `typed` GBK cannot hold showing that character again.
QString qtTextKeeping(std::string_view gbkText, const QString& typed);
// A web address as the logic takes it: GBK, fully percent-encoded.
std::string addressText(const QUrl& address);

// The one pair of conversions between file paths and Qt's strings, in the system's encoding of
// file names (UTF-8 here). A name that is no valid UTF-8 is shown with replacement characters
// and never dropped.
inline QString qtPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}
inline std::filesystem::path pathFromQt(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Texts from outside (shop and account names from the platform, a version from the update page)
// are shown as they are, never read as markup: Qt reads a label's text, a tooltip or a message
// box's text as rich text whenever it looks like some, and rich text loads the images it names
// (<img src="/dev/zero"> reads until memory runs out). Labels and message boxes that show such
// texts are set to plain text; a tooltip has no such setting and takes this form of the text,
// which shows exactly the text, blanks and line breaks included.
QString plainToolTip(const QString& text);

} // namespace korvane
