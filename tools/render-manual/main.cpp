// render-manual: typesets the user manual into a PDF at build time.
//
//   render-manual <manual.html> <regular font> <bold font> <out pdf>
//
// The manual is written as HTML (the subset QTextDocument reads) and set in
// the given Chinese font on A4 pages, with page numbers. Runs without a
// display (the offscreen platform) and exits non-zero, saying why, when an
// input or the output fails.

#include "fonts.h"
#include "pdf_text_map.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextDocument>

#include <cstdio>

using namespace korvane;

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "render-manual: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return fail(QStringLiteral("usage: render-manual <manual.html> <regular font> <bold font> <out pdf>"));

    QString error;
    QString family = loadFontFamily(args[2], error);
    if (family.isEmpty() || loadFontFamily(args[3], error).isEmpty())
        return fail(error);
    // The collection also holds a monospaced family; the manual is set in the proportional one.
    const QString proportional = QString(family).remove(QLatin1String(" Mono"));
    if (QFontDatabase::hasFamily(proportional))
        family = proportional;

    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args[1]));
    const QString html = QString::fromUtf8(source.readAll());

    QFile::remove(args[4]);
    QString text;
    {
        QPdfWriter writer(args[4]);
        writer.setTitle(QStringLiteral("Korvane 用户使用手册"));
        writer.setCreator(QStringLiteral("Korvane"));
        writer.setResolution(300);
        // The document adds margins of 2 cm on every side and the page numbers in the bottom one.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));

        QTextDocument document;
        QFont font(family);
        font.setPointSizeF(10.5);
        // Shaping swaps the font's digits for alternates in some contexts, and the PDF
        // writer cannot map such glyphs back to text: copying would lose the digits.
        font.setStyleStrategy(QFont::PreferNoShaping);
        document.setDefaultFont(font);
        document.setHtml(html);
        document.print(&writer);
        text = document.toPlainText();
    }
    // The writer says nothing of a failed write; the file tells.
    QFile pdf(args[4]);
    if (pdf.size() == 0 || !pdf.open(QIODevice::ReadWrite))
        return fail(QStringLiteral("cannot write %1").arg(args[4]));
    const QByteArray mended = mendRadicalsInTextMaps(pdf.readAll(), QRawFont::fromFont(QFont(family)), text);
    if (!pdf.seek(0) || pdf.write(mended) != mended.size())
        return fail(QStringLiteral("cannot write %1").arg(args[4]));
    return 0;
}
