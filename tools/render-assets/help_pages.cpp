/*
 * Paints one help image per matching kind (substring, every character, exact), each explaining its
 * rule with bullet points and four examples with verdicts. matchHelpPages draws every page with
 * the same four helpers: a header with a tab per page where the current one is filled, the
 * explanation on the left, the example card on the right and a footer saying whether a click goes
 * on or closes. Page texts are fixed in helpPages, and all positions are absolute pixels.
 */
#include "help_pages.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

// One buyer message, whether it matches the page's keyword, and the short reason printed under the
// verdict.
struct Example {
    QString message;
    bool matches;
    QString why;
};

// kind names both the tab and the page title; points become the bullets; keyword goes into the
// chip above the examples.
struct HelpPage {
    QString kind;
    QString summary;
    QStringList points;
    QString keyword;
    QList<Example> examples;
};

// The same last bullet on all three pages.
const QString kSeveralKeywords = QStringLiteral("一条规则可填多个关键词，用英文逗号“,”分隔，任一个匹配即可");

// The list order is the tab order and page order. Each page holds four examples, which fit the
// card: rows from y 144 at 52 pixels each end by 352, inside the card's bottom at 364.5.
QList<HelpPage> helpPages()
{
    return {
        {QStringLiteral("模糊匹配"),
         QStringLiteral("买家消息中含有完整的关键词，就算匹配成功。"),
         {QStringLiteral("关键词要连在一起、按原来的顺序出现"), QStringLiteral("出现在消息的任何位置都可以"),
          QStringLiteral("英文字母不区分大小写"), kSeveralKeywords},
         QStringLiteral("你好"),
         {{QStringLiteral("你好，请问在么？"), true, QStringLiteral("含有“你好”")},
          {QStringLiteral("亲，你好呀"), true, QStringLiteral("位置不限")},
          {QStringLiteral("你在吗？好的"), false, QStringLiteral("两个字没连在一起")},
          {QStringLiteral("您好"), false, QStringLiteral("“您”不是“你”")}}},
        {QStringLiteral("相似匹配"),
         QStringLiteral("关键词里的每一个字都出现在买家消息中，就算匹配成功。"),
         {QStringLiteral("字的顺序不限，也不必连在一起"), QStringLiteral("关键词里重复的字，消息中出现一次即可"),
          QStringLiteral("英文字母不区分大小写"), kSeveralKeywords},
         QStringLiteral("发货"),
         {{QStringLiteral("什么时候发货？"), true, QStringLiteral("“发”“货”都有")},
          {QStringLiteral("货发了吗"), true, QStringLiteral("顺序不限")},
          {QStringLiteral("发了吗"), false, QStringLiteral("缺少“货”")},
          {QStringLiteral("快递到哪了"), false, QStringLiteral("两个字都没有")}}},
        {QStringLiteral("精准匹配"),
         QStringLiteral("买家消息和关键词一模一样，才算匹配成功。"),
         {QStringLiteral("多一个字、标点或空格都不算"), QStringLiteral("英文字母区分大小写"),
          QStringLiteral("适合“在吗”“你好”这类固定的短句"), kSeveralKeywords},
         QStringLiteral("在吗"),
         {{QStringLiteral("在吗"), true, QStringLiteral("完全相同")},
          {QStringLiteral("在吗？"), false, QStringLiteral("多了问号")},
          {QStringLiteral("老板在吗"), false, QStringLiteral("多了“老板”")},
          {QStringLiteral("在 吗"), false, QStringLiteral("多了空格")}}},
    };
}

const QColor kBlue(0x23, 0x91, 0xEB);
const QColor kText(0x33, 0x33, 0x33);
const QColor kSoftText(0x66, 0x66, 0x66);
const QColor kHint(0x99, 0x99, 0x99);
const QColor kGreen(0x52, 0xC4, 0x1A);
const QColor kRed(0xF5, 0x22, 0x2D);

QFont font(const QString& family, int pixelSize, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// A filled circle with a white tick or cross.
void drawVerdict(QPainter& painter, const QPointF& centre, bool matches)
{
    // Tick and cross are drawn at fixed offsets from the centre, within the 11 pixel radius.
    constexpr qreal radius = 11;
    painter.setPen(Qt::NoPen);
    painter.setBrush(matches ? kGreen : kRed);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (matches) {
        QPainterPath tick(centre + QPointF(-5.5, 0.5));
        tick.lineTo(centre + QPointF(-1.5, 4.5));
        tick.lineTo(centre + QPointF(5.5, -4));
        painter.drawPath(tick);
    } else {
        painter.drawLine(centre + QPointF(-4.5, -4.5), centre + QPointF(4.5, 4.5));
        painter.drawLine(centre + QPointF(4.5, -4.5), centre + QPointF(-4.5, 4.5));
    }
}

void drawHeader(QPainter& painter, const QString& family, const QList<HelpPage>& pages, qsizetype current)
{
    // A band 60 pixels high with a one-pixel line below it.
    painter.fillRect(QRect(0, 0, kHelpPageWidth, 60), QColor(0xF3, 0xF8, 0xFE));
    painter.fillRect(QRect(0, 60, kHelpPageWidth, 1), QColor(0xDD, 0xE8, 0xF3));
    painter.setFont(font(family, 20, true));
    painter.setPen(kText);
    painter.drawText(QRect(28, 0, 300, 60), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("匹配类型说明"));

    constexpr int tabWidth = 104, tabHeight = 30, gap = 10;
    // Tabs end 28 pixels from the right edge: with three pages x starts at width - 28 - 3 x 114 +
    // 10, and the last tab ends at width - 28.
    int x = kHelpPageWidth - 28 - int(pages.size()) * (tabWidth + gap) + gap;
    painter.setFont(font(family, 15));
    for (qsizetype i = 0; i < pages.size(); ++i, x += tabWidth + gap) {
        // Half-pixel offsets put the one-pixel outline on pixel centres, so antialiasing keeps it
        // sharp.
        const QRectF tab(x + 0.5, 15.5, tabWidth - 1, tabHeight - 1);
        const bool selected = i == current;
        painter.setPen(selected ? QPen(kBlue) : QPen(QColor(0xC9, 0xD9, 0xEA)));
        painter.setBrush(selected ? kBlue : QColor(Qt::white));
        painter.drawRoundedRect(tab, tabHeight / 2.0, tabHeight / 2.0);
        painter.setPen(selected ? QColor(Qt::white) : QColor(0x6A, 0x7B, 0x8C));
        painter.drawText(tab, Qt::AlignCenter, QStringLiteral("%1 %2").arg(i + 1).arg(pages[i].kind));
    }
}

void drawExplanation(QPainter& painter, const QString& family, const HelpPage& page)
{
    constexpr int left = 28, width = 370;
    painter.setPen(kBlue);
    painter.setFont(font(family, 26, true));
    painter.drawText(QRect(left, 80, width, 40), Qt::AlignLeft | Qt::AlignVCenter, page.kind);

    painter.setPen(kText);
    painter.setFont(font(family, 17));
    // The wrapped summary is measured first, so the bullets start 20 pixels below its real bottom
    // however many lines it takes.
    const QRect summary = painter.boundingRect(QRect(left, 130, width, 200), Qt::TextWordWrap, page.summary);
    painter.drawText(summary, Qt::TextWordWrap, page.summary);

    int y = summary.bottom() + 20;
    painter.setFont(font(family, 15));
    for (const QString& point : page.points) {
        const QRect text = painter.boundingRect(QRect(left + 16, y, width - 16, 100), Qt::TextWordWrap, point);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBlue);
        // The dot sits 11 pixels below the bullet's top, about the middle of its first 15 pixel
        // line.
        painter.drawEllipse(QPointF(left + 4, y + 11), 3, 3);
        painter.setPen(kSoftText);
        painter.drawText(text, Qt::TextWordWrap, point);
        // Each bullet's measured height moves the next one down, with 10 pixels between.
        y = text.bottom() + 10;
    }
}

void drawExamples(QPainter& painter, const QString& family, const HelpPage& page)
{
    const QRectF card(424.5, 80.5, 397, 284);
    painter.setPen(QColor(0xE3, 0xE7, 0xEC));
    painter.setBrush(QColor(0xF7, 0xF8, 0xFA));
    painter.drawRoundedRect(card, 8, 8);

    painter.setPen(kText);
    painter.setFont(font(family, 15, true));
    painter.drawText(QRect(444, 96, 60, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("示例"));
    painter.setFont(font(family, 15));
    painter.setPen(kSoftText);
    painter.drawText(QRect(510, 96, 70, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("关键词："));
    painter.setFont(font(family, 16, true));
    // Measured with the bold 16 pixel font set just before, plus 14 pixels each side, so the chip
    // fits the keyword as drawn.
    const int chipWidth = painter.fontMetrics().horizontalAdvance(page.keyword) + 28;
    const QRectF chip(584.5, 96.5, chipWidth, 29);
    painter.setPen(QColor(0x9C, 0xCB, 0xF3));
    painter.setBrush(QColor(0xE8, 0xF3, 0xFD));
    painter.drawRoundedRect(chip, 6, 6);
    painter.setPen(QColor(0x1F, 0x6F, 0xB8));
    painter.drawText(chip, Qt::AlignCenter, page.keyword);

    int y = 144;
    for (const Example& example : page.examples) {
        const QRectF bubble(444.5, y + 0.5, 172, 38);
        painter.setPen(QColor(0xDD, 0xE1, 0xE6));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(bubble, 6, 6);
        painter.setPen(kText);
        painter.setFont(font(family, 15));
        painter.drawText(bubble.adjusted(12, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, example.message);

        // Centred on the bubble's middle: 38 / 2 + 0.5 for the half-pixel offset.
        drawVerdict(painter, QPointF(640, y + 19.5), example.matches);
        painter.setPen(example.matches ? kGreen.darker(115) : kRed);
        painter.setFont(font(family, 14, true));
        painter.drawText(QRect(660, y, 150, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         example.matches ? QStringLiteral("匹配") : QStringLiteral("不匹配"));
        painter.setPen(kHint);
        painter.setFont(font(family, 13));
        painter.drawText(QRect(660, y + 19, 155, 20), Qt::AlignLeft | Qt::AlignVCenter, example.why);
        // Rows are 52 pixels apart: a 38 pixel bubble and a 14 pixel gap.
        y += 52;
    }
}

void drawFooter(QPainter& painter, const QString& family, qsizetype current, qsizetype count)
{
    painter.fillRect(QRect(28, 380, kHelpPageWidth - 56, 1), QColor(0xEE, 0xEE, 0xEE));
    painter.setPen(kHint);
    painter.setFont(font(family, 14));
    // Only the last page says a click closes; the counter reads, for example, "（2/3）".
    const QString action = current + 1 < count ? QStringLiteral("点击图片查看下一页") : QStringLiteral("点击图片关闭");
    painter.drawText(QRect(0, 381, kHelpPageWidth, kHelpPageHeight - 381), Qt::AlignCenter,
                     QStringLiteral("%1（%2/%3）").arg(action).arg(current + 1).arg(count));
}

} // namespace

// One image per page, all drawn with the given family; the header and footer get the page's index
// and the page count.
QList<QImage> matchHelpPages(const QString& family)
{
    const QList<HelpPage> pages = helpPages();
    QList<QImage> images;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QImage image(kHelpPageWidth, kHelpPageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        drawHeader(painter, family, pages, i);
        drawExplanation(painter, family, pages[i]);
        drawExamples(painter, family, pages[i]);
        drawFooter(painter, family, i, pages.size());
        // The painter is ended before the image is stored, so the stored image holds all the
        // painting.
        painter.end();
        images.append(image);
    }
    return images;
}

} // namespace korvane
