// The built-in files made while building: every one is in the program's
// resources with the size, format and content its user expects.

#include "common/text.h"
#include "core/builtin_resources.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace korvane;

namespace {

// The view's length is passed explicitly, so no terminating zero is needed, and the bytes are
// decoded as UTF-8.
QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Reads a picture and checks that it is a PNG file.
QImage readPng(const QString& path)
{
    QImageReader reader(path);
    // A wrong format is only recorded. The image is still read and returned, so the caller's size
    // and content checks report as well.
    EXPECT_EQ(reader.format(), "png") << path.toStdString();
    return reader.read();
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, and the tests report that as a size or content
    // failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(EmojiPictures, AllThereSquareOnWhiteAndDistinct)
{
    QList<QImage> pictures;
    for (int n = 1; n <= kEmojiCount; ++n) {
        const QString path = qs(emojiPicturePath(n));
        const QImage picture = readPng(path);
        ASSERT_FALSE(picture.isNull()) << path.toStdString();
        EXPECT_EQ(picture.size(), QSize(96, 96)) << path.toStdString();
        EXPECT_FALSE(picture.hasAlphaChannel()) << path.toStdString();
        // The four corners of a 96 by 96 picture are at 0 and 95.
        for (const QPoint corner : {QPoint(0, 0), QPoint(95, 0), QPoint(0, 95), QPoint(95, 95)})
            EXPECT_EQ(picture.pixel(corner), qRgb(255, 255, 255)) << path.toStdString();
        // A drawn emoji has many shades; a blank or one-colour picture has few.
        EXPECT_GT(distinctColours(picture), 40) << path.toStdString();
        // Every picture is brought to one format, because QImage equality also compares formats; a
        // difference below then means different pixels.
        pictures.append(picture.convertToFormat(QImage::Format_RGB32));
    }
    // Each pair is compared once, with i before j.
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        for (qsizetype j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << "emoji " << i + 1 << " and " << j + 1 << " are the same";
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/emoji/emoji_60.png")));
}

TEST(EmojiPictures, TableFollowsTheCodeOrder)
{
    // The table the pictures are drawn from names each code beside its emoji.
    QFile table(QStringLiteral(KORVANE_EMOJI_TABLE));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    int number = 0;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine());
        // Lines starting with # and blank lines are skipped without counting, so number is the
        // position among data lines. The first data line must begin with 1, and its second
        // tab-separated field must match emojiCode(1) after ansiToUtf8.
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        ++number;
        const QStringList fields = line.split(u'\t');
        ASSERT_GE(fields.size(), 2) << number;
        EXPECT_EQ(fields[0].toInt(), number);
        EXPECT_EQ(fields[1].toStdString(), ansiToUtf8(emojiCode(number))) << number;
    }
    // The table must have exactly kEmojiCount data lines.
    EXPECT_EQ(number, kEmojiCount);
}

TEST(MatchHelpPages, ThreeDistinctPagesOfTheHelpPictureSize)
{
    QList<QImage> pages;
    for (int page = 1; page <= kMatchHelpPageCount; ++page) {
        const QImage image = readPng(qs(matchHelpPagePath(page)));
        ASSERT_FALSE(image.isNull()) << page;
        EXPECT_EQ(image.size(), QSize(849, 424));
        EXPECT_GT(distinctColours(image), 40) << page;
        pages.append(image);
    }
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
}

TEST(Pictures, SizesOfTheirPlacesAndSomethingDrawn)
{
    struct Case {
        const char* path;
        int width, height;
    };
    const Case cases[] = {
        {":/icons/korvane.png", 256, 256},      {":/icons/korvane_32.png", 32, 32},
        {":/icons/back.png", 32, 24},           {":/icons/forward.png", 32, 24},
        {":/icons/reload.png", 32, 24},         {":/icons/menu.png", 24, 24},
        {":/icons/minimize.png", 24, 24},       {":/icons/maximize.png", 24, 24},
        {":/icons/restore.png", 24, 24},        {":/icons/close.png", 24, 24},
        {":/icons/bar_chat.png", 58, 38},       {":/icons/bar_reply.png", 58, 38},
        {":/icons/bar_settings.png", 58, 38},   {":/icons/expand.png", 55, 28},
        {":/icons/collapse.png", 55, 28},       {":/icons/new.png", 24, 10},
        {":/icons/badge.png", 14, 14},          {":/icons/shop_logo.png", 68, 68},
        {":/icons/help.png", 16, 16},           {":/data/images/head.png", 40, 40},
        {":/data/images/left.png", 20, 40},     {":/data/images/right.png", 20, 40},
        {":/data/images/error.png", 80, 80},
    };
    QSet<QByteArray> seen;
    for (const Case& c : cases) {
        const QImage image = readPng(QString::fromLatin1(c.path));
        ASSERT_FALSE(image.isNull()) << c.path;
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.path;
        // A picture passes only with at least 10 pixels whose alpha is above 128, so a fully
        // transparent or almost empty file fails.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        }
        EXPECT_GE(opaque, 10) << c.path;
        // Repeats are found by raw file bytes, not by decoded pixels. Each file is read a second
        // time to record it in seen.
        EXPECT_FALSE(seen.contains(readAll(QString::fromLatin1(c.path)))) << c.path << " repeats another picture";
        seen.insert(readAll(QString::fromLatin1(c.path)));
    }
    // The bubble pointers take the colours of their bubbles.
    EXPECT_EQ(QImage(QStringLiteral(":/data/images/left.png")).pixel(18, 20), qRgba(255, 255, 255, 255));
    // The colour checked here is also one of the fragments test.html must contain.
    EXPECT_EQ(QImage(QStringLiteral(":/data/images/right.png")).pixel(1, 20), qRgba(0xA0, 0xE7, 0x5A, 255));
}

TEST(SupportFiles, EveryOneIsBuiltIn)
{
    for (std::string_view file : builtinSupportFiles()) {
        // Every name from builtinSupportFiles must exist at its resource path and be non-empty.
        const QString path = qs(supportFileResourcePath(file));
        EXPECT_GT(readAll(path).size(), 0) << path.toStdString();
    }
}

TEST(LocalPages, DeclareUtf8AndOfferWhatTheirUsersCall)
{
    struct Case {
        const char* path;
        std::vector<const char*> parts;
    };
    const Case cases[] = {
        {":/data/test.html",
         {"<meta charset=\"utf-8\">", "<title>自动回复调试工具</title>", "js/jquery.min.js", "id=\"insert\"",
          "仅用于关键词回复或随机回复调试使用,调试前请先开启相应功能!", "#F2F2F2", "width: 450px",
          ".item-box", ".head-left", ".head-right", ".arrow-left", ".arrow-right", ".info-left", ".info-right",
          ".system-info", "#A0E75A", "#E4E4E4", "images/head.png", "images/left.png", "images/right.png",
          "function addleft(", "function addright(", "function addsys(", "function bottom("}},
        {":/data/error.html",
         {"<meta charset=\"utf-8\">", "<title>网络连接失败</title>", "js/jquery.min.js", "images/error.png",
          "请检查网络后尝试重新加载", ">重新加载<", "javascript:history.go(-1)", "#2391EB", "#00A5FF",
          "\"微软雅黑\"", "\"宋体\"", "\"Noto Sans CJK SC\""}},
    };
    for (const Case& c : cases) {
        // Each page is decoded as UTF-8. Every fragment only has to occur somewhere in it, in any
        // order.
        const QString page = QString::fromUtf8(readAll(QString::fromLatin1(c.path)));
        ASSERT_FALSE(page.isEmpty()) << c.path;
        for (const char* part : c.parts)
            EXPECT_TRUE(page.contains(QString::fromUtf8(part))) << c.path << " lacks " << part;
    }
}

TEST(SignOnSound, PcmStereo44100Hz16BitUnderOneSecond)
{
    const QByteArray wav = readAll(QStringLiteral(":/sound/Logon.wav"));
    // The fields are read at fixed offsets of a 44-byte header whose fmt chunk is followed
    // directly by the data chunk, so at least those 44 bytes must exist.
    ASSERT_GE(wav.size(), 44);
    const auto* b = reinterpret_cast<const uchar*>(wav.constData());
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(b + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b + at); };
    EXPECT_EQ(wav.mid(0, 4), "RIFF");
    // The RIFF size counts everything after the tag and the size field, which take 8 bytes.
    EXPECT_EQ(u32(4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);     // PCM format chunk
    EXPECT_EQ(u16(20), 1u);      // PCM
    EXPECT_EQ(u16(22), 2u);      // channels
    EXPECT_EQ(u32(24), 44100u);  // frames per second
    // 44100 frames times 2 channels times 2 bytes gives 176400 bytes per second and 4 bytes per
    // frame.
    EXPECT_EQ(u32(28), 176400u); // bytes per second
    EXPECT_EQ(u16(32), 4u);      // bytes per frame
    EXPECT_EQ(u16(34), 16u);     // bits per sample
    EXPECT_EQ(wav.mid(36, 4), "data");
    const quint32 dataSize = u32(40);
    // The data chunk must run exactly to the end of the file, with no trailing chunks.
    ASSERT_EQ(dataSize, quint32(wav.size() - 44));
    // For example, 88200 data bytes last 0.5 seconds.
    const double seconds = dataSize / 176400.0;
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 1.0);

    int peak = 0;
    // Walks every 16-bit sample, with both channels interleaved. The bound at + 1 < size keeps
    // both bytes of a sample inside the file. Converting to int before std::abs keeps -32768
    // representable.
    for (quint32 at = 44; at + 1 < quint32(wav.size()); at += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(b + at))));
    EXPECT_GT(peak, 16000); // clearly audible
    EXPECT_LT(peak, 32767); // not clipped
    // Ends in silence, without a click.
    EXPECT_EQ(qFromLittleEndian<qint16>(b + wav.size() - 2), 0);
}
