// render-assets: draws the program's pictures at build time.
//
//   render-assets emoji <table> <emoji font> <out dir>
//       emoji_01.png ... one 96 x 96 picture per code of the table
//   render-assets sheet <table> <emoji font> <label font> <out png>
//       a contact sheet of all emoji pictures with their codes
//   render-assets help <regular font> <bold font> <out dir>
//       match_help_1.png ... the pages of the match-type help
//   render-assets svg <in svg> <width> <height> <out png>
//       one of our SVG pictures at the given size
//
// Runs without a display (the offscreen platform) and exits non-zero, saying
// why, when a font, an input or an output fails.

#include "emoji_pictures.h"
#include "emoji_table.h"
#include "fonts.h"
#include "help_pages.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

using namespace korvane;

namespace {

// Without a runtime folder (a build as root in a container) Qt says so once
// per run; that is no concern of a tool that only draws into files.
QtMessageHandler g_defaultHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        g_defaultHandler(type, context, message);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "render-assets: %s\n", qPrintable(message));
    return 1;
}

bool save(const QImage& image, const QString& path, QString& error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

bool renderEmoji(const QString& tablePath, const QString& fontPath, QList<EmojiEntry>& entries,
                 QList<QImage>& pictures, QString& error)
{
    if (!readEmojiTable(tablePath, entries, error))
        return false;
    EmojiPainter painter;
    if (!painter.loadFont(fontPath, error))
        return false;
    for (const EmojiEntry& entry : entries) {
        QImage picture = painter.picture(entry, error);
        if (picture.isNull()) {
            error = QStringLiteral("%1 %2: %3").arg(entry.number).arg(entry.code, error);
            return false;
        }
        pictures.append(picture);
    }
    return true;
}

int emojiCommand(const QStringList& args)
{
    QList<EmojiEntry> entries;
    QList<QImage> pictures;
    QString error;
    if (!renderEmoji(args[0], args[1], entries, pictures, error))
        return fail(error);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString name = QStringLiteral("emoji_%1.png").arg(entries[i].number, 2, 10, QLatin1Char('0'));
        if (!save(pictures[i], QDir(args[2]).filePath(name), error))
            return fail(error);
    }
    return 0;
}

int sheetCommand(const QStringList& args)
{
    QList<EmojiEntry> entries;
    QList<QImage> pictures;
    QString error;
    if (!renderEmoji(args[0], args[1], entries, pictures, error))
        return fail(error);
    const QString family = loadFontFamily(args[2], error);
    if (family.isEmpty())
        return fail(error);
    QFont label(family);
    label.setPixelSize(14);
    return save(emojiContactSheet(entries, pictures, label), args[3], error) ? 0 : fail(error);
}

int helpCommand(const QStringList& args)
{
    QString error;
    const QString family = loadFontFamily(args[0], error);
    if (family.isEmpty() || loadFontFamily(args[1], error).isEmpty())
        return fail(error);
    const QList<QImage> pages = matchHelpPages(family);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (!save(pages[i], QDir(args[2]).filePath(QStringLiteral("match_help_%1.png").arg(i + 1)), error))
            return fail(error);
    }
    return 0;
}

int svgCommand(const QStringList& args)
{
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid())
        return fail(QStringLiteral("cannot read the SVG picture %1").arg(args[0]));
    bool widthOk = false, heightOk = false;
    const int width = args[1].toInt(&widthOk);
    const int height = args[2].toInt(&heightOk);
    if (!widthOk || !heightOk || width < 1 || height < 1 || width > 4096 || height > 4096)
        return fail(QStringLiteral("bad size %1 x %2").arg(args[1], args[2]));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    QString error;
    return save(image.convertToFormat(QImage::Format_ARGB32), args[3], error) ? 0 : fail(error);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultHandler = qInstallMessageHandler(quietHandler);
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();

    struct Command {
        const char* name;
        qsizetype arguments;
        int (*run)(const QStringList&);
    };
    static constexpr Command commands[] = {
        {"emoji", 3, emojiCommand},
        {"sheet", 4, sheetCommand},
        {"help", 3, helpCommand},
        {"svg", 4, svgCommand},
    };
    for (const Command& c : commands) {
        if (command == QLatin1String(c.name)) {
            if (args.size() != c.arguments)
                return fail(QStringLiteral("%1 takes %2 arguments").arg(command).arg(c.arguments));
            return c.run(args);
        }
    }
    return fail(QStringLiteral("usage: render-assets emoji|sheet|help|svg ... (see main.cpp)"));
}
