// Typesets the user's guide: a Markdown file (GitHub dialect) into an A4 PDF with
// page numbers, using Qt's own text document and PDF writer, so the build needs
// nothing beyond Qt. The pictures the guide names are looked for under the pictures
// folder (the build takes them from the running program; by default the guide's own
// folder).
//
//   korvane_make_guide <guide.md> [<pictures folder>] <guide.pdf>
//
// Every picture the guide names must exist; pictures wider than the text are
// scaled down to its width. The PDF is written beside its final name first and
// renamed into place, so a failed run never leaves half a guide behind.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <cstdio>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "korvane_make_guide: %s\n", qPrintable(message));
    return 1;
}

// The document's text width in its own pixels, for A4 with 2 cm margins (the
// margins QTextDocument::print uses) at 96 pixels per inch.
constexpr double TextWidthPx = (21.0 - 4.0) / 2.54 * 96.0;

// Loads every picture the document names and fits it to the text width.
bool PlacePictures(QTextDocument &doc, const QString &folder, QString *error)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString name = format.name();
            const QImage image(folder + QLatin1Char('/') + name);
            if (image.isNull()) {
                *error = QStringLiteral("picture not found: ") + name;
                return false;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            const double scale = std::min(1.0, (TextWidthPx - 8) / image.width());
            format.setWidth(image.width() * scale);
            format.setHeight(image.height() * scale);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return true;
}

// Tables with thin ruled cells, as a printed table should look.
void RuleTables(QTextDocument &doc)
{
    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorder(0.5);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(Qt::gray);
            format.setCellPadding(3);
            format.setCellSpacing(0);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return Fail(QStringLiteral("usage: korvane_make_guide <guide.md> [<pictures folder>] <guide.pdf>"));
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString pictures = argc == 4 ? QString::fromLocal8Bit(argv[2]) : QFileInfo(source).absolutePath();
    const QString target = QString::fromLocal8Bit(argv[argc - 1]);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(QStringLiteral("cannot read ") + source + QStringLiteral(": ") + in.errorString());
    const QString markdown = QString::fromUtf8(in.readAll());

    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 10));
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    QString error;
    if (!PlacePictures(doc, pictures, &error))
        return Fail(error);
    RuleTables(doc);

    const QString partial = target + QStringLiteral(".part");
    {
        QPdfWriter pdf(partial);
        pdf.setTitle(QStringLiteral("KorvaneX7 User's Guide"));
        pdf.setCreator(QStringLiteral("KorvaneX7"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        doc.print(&pdf);
    }
    QFile written(partial);
    if (written.size() == 0) {
        written.remove();
        return Fail(QStringLiteral("nothing was written to ") + partial);
    }
    QFile::remove(target);
    if (!written.rename(target))
        return Fail(QStringLiteral("cannot put the guide at ") + target + QStringLiteral(": ") + written.errorString());
    return 0;
}
