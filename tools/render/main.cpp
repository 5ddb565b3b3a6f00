// kanzora-render: what the program draws for one document, written to files
// for a developer to look at. The document is opened by the program's own
// reader; the strip is the part's notation strip as the window records it,
// the pages and the PDF are the clean copy as the program saves it. Nothing
// here draws on its own, so a picture shows exactly what a user would see.
//
//   kanzora-render DOC.mlk [--part N[,M...]] [--strip OUT.png] [--pages DIR]
//                          [--pdf OUT.pdf] [--layout K] [--set OPTION=0|1 ...]
//                          [--ops DIR]
//
// --ops writes each recording (strip.ops, page_1.ops ...) as text, one line
// an operation with every field, so that two builds can be compared
// operation for operation with diff.

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>
#include <optional>

#include "app/app.h"
#include "core/meloku_file_io.h"
#include "model/def/def_canvas.h"
#include "model/def/def_instrument.h"
#include "model/def/def_sheet.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_setting.h"
#include "model/repository/meloku_repository.h"
#include "view/main/meloku_viewmodel_main.h"
#include "view/main/my_home_page.h"
#include "view/strip/meloku_view_strip.h"
#include "view_sheet_music/kit/canvas.h"
#include "view_sheet_music/meloku_painter_score.h"

namespace {

// The stream is built on the first call and shared by every message of the tool. QTextStream
// buffers what it is given, so the text may reach stderr only when the static is destroyed at
// exit.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// "0,2" -> {0, 2}; nothing on a malformed list.
std::optional<QList<int>> partList(const QString& text) {
    QList<int> parts;
    // split keeps empty fields and toInt refuses them, so "", "0,,2" and "0," are all malformed. A
    // list that is returned therefore holds at least one number, which main relies on when it
    // takes the first. Blanks around a number are dropped, duplicates stay, and a negative number
    // passes here because main checks the range once the document is open.
    for (const QString& field : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int part = field.trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
        parts.append(part);
    }
    return parts;
}

// Sets the print and display options named as "printBeat=1"; false on an
// unknown option or a value other than 0 or 1.
bool applyOption(MelokuSetting& setting, const QString& assignment) {
    // The first equals sign divides the text: "printBeat=1" gives key "printBeat" and value "1",
    // while "printBeat=1=0" leaves the value "1=0", which is refused. Nothing is trimmed and case
    // counts.
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    const QString key = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    if (value != QLatin1String("0") && value != QLatin1String("1")) return false;
    // The table pairs each option's text key with a pointer to the bool member it controls, so an
    // option added to the table is accepted here without further code.
    for (const MelokuSettingKey& option : kMelokuSettingKeys) {
        if (key != QLatin1String(option.key)) continue;
        setting.*option.field = value == QLatin1String("1");
        return true;
    }
    return false;
}

// The part's strip, recorded by the strip view of the main window at the
// width the window gives it for this document.
bool writeStrip(MelokuRepository& repository, int part, const QString& path) {
    const qint64 sheet = MyHomePage::sheetLength(repository.getScoreLastPos());
    // No window: the strip is as long as the sheet itself.
    const int width = std::max(1, MyHomePage::sheetWidth(sheet, 0));
    MelokuViewScoreDraw strip(repository, part, QPointF(0, 0), QSizeF(width, Def::stripHeight));
    // The same flattened recording is what main writes for --ops, so strip.ops lists the
    // operations behind this picture. The width above is kept at 1 or more because an image of
    // zero width is null and cannot be saved.
    const QImage image = strip._buildPicture().flat().rasterize();
    // The PNG is encoded in memory first, so a failed encoding leaves the disk untouched and gets
    // its own message. A buffer has no file suffix to tell the format, hence the explicit "PNG".
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        err() << "cannot encode the strip\n";
        return false;
    }
    // The result of mkpath is not looked at; if the folder could not be made, the write below
    // reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    MelokuFileIo::WriteError error;
    if (!MelokuFileIo::writeBytes(path, png, &error)) {
        err() << "cannot write " << path << ": " << error.reason << "\n";
        return false;
    }
    return true;
}

// One line per operation, every field at full precision.
QString describe(const kit::CanvasOp& op) {
    QString line;
    QTextStream out(&line);
    // Seventeen significant digits tell any two different doubles apart; the stream's default of
    // six would hide small shifts between builds.
    out.setRealNumberPrecision(17);
    // Writes the fill rule's number, then type:x,y for each element. A path that moves to (1,2)
    // and draws a line to (3,4) with the default rule gives "path(0 0:1,2 1:3,4)".
    const auto path = [&](const QPainterPath& p) {
        out << " path(" << int(p.fillRule());
        for (int i = 0; i < p.elementCount(); ++i) {
            const QPainterPath::Element e = p.elementAt(i);
            out << " " << int(e.type) << ":" << e.x << "," << e.y;
        }
        out << ")";
    };
    const auto rect = [&](const char* name, const QRectF& r) {
        out << " " << name << "(" << r.x() << "," << r.y() << "," << r.width() << "," << r.height()
            << ")";
    };
    const QTransform& t = op.transform;
    out << int(op.kind) << " t(" << t.m11() << "," << t.m12() << "," << t.m13() << "," << t.m21()
        << "," << t.m22() << "," << t.m23() << "," << t.m31() << "," << t.m32() << "," << t.m33()
        << ")";
    // A clip path carries the same "path" label as a drawn one. Its place tells them apart: the
    // clip comes before "paint", the drawn path after "rect".
    if (op.clipped) {
        if (op.clipIsPath)
            path(op.clipPath);
        else
            rect("clip", op.clipRect);
    }
    // The colour is written as hexadecimal alpha, red, green, blue, so opaque red reads ffff0000.
    // Qt::hex stays in force until changed, and without Qt::dec the image size further on would
    // come out in hexadecimal too.
    out << " paint(" << Qt::hex << op.paint.color.rgba() << Qt::dec << "," << op.paint.fill << ","
        << op.paint.strokeWidth << "," << op.paint.antiAlias << ")";
    out << " line(" << op.line.x1() << "," << op.line.y1() << "," << op.line.x2() << ","
        << op.line.y2() << ")";
    rect("rect", op.rect);
    if (!op.path.isEmpty()) path(op.path);
    if (!op.text.isEmpty()) out << " text(" << op.text << ") font(" << op.font.toString() << ")";
    out << " max(" << op.maxWidth << ")";
    // An image is represented by its size and a hash of its raw bytes, so changed pixels show up
    // in a diff without being dumped. The hash uses qHash's default seed, not one drawn at random
    // for each run.
    if (!op.image.isNull())
        out << " image(" << op.image.width() << "x" << op.image.height() << ","
            << qHash(QByteArrayView(op.image.constBits(), op.image.sizeInBytes())) << ")";
    rect("source", op.source);
    out << " smooth(" << op.smooth << ")";
    rect("bounds", op.bounds);
    out << " id(" << op.textId << ")";
    return line;
}

bool writeOps(const kit::Recording& recording, const QString& path) {
    QByteArray text;
    // The recording's size comes first, as width x height, so a changed canvas shows on the first
    // line even if the operations agree.
    text += QByteArray::number(recording.size().width()) + "x" +
            QByteArray::number(recording.size().height()) + "\n";
    for (const kit::CanvasOp& op : recording.ops()) text += describe(op).toUtf8() + "\n";
    MelokuFileIo::WriteError error;
    if (!MelokuFileIo::writeBytes(path, text, &error)) {
        err() << "cannot write " << path << ": " << error.reason << "\n";
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 for bad arguments, 1 when the document is refused or an output fails, and 0 otherwise.
// Arguments and part indices are checked before the first output is written; after that a failed
// output is counted and the next one still tried.
int main(int argc, char** argv) {
    // A tool for the console: no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the variable has to be
    // set before it. A value already present in the environment is kept.
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the notation strip, the clean-copy pages and the PDF of a "
                       "document through the program's own code, for a look."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("the .mlk document"));
    const QCommandLineOption partOption(
        QStringLiteral("part"),
        QStringLiteral("parts by index from 0, in printing order (default 0); the strip "
                       "shows the first"),
        QStringLiteral("N[,M...]"), QStringLiteral("0"));
    const QCommandLineOption stripOption(QStringLiteral("strip"),
                                         QStringLiteral("write the part's strip to this PNG"),
                                         QStringLiteral("OUT.png"));
    const QCommandLineOption pagesOption(
        QStringLiteral("pages"),
        QStringLiteral("write the clean-copy pages as PNG into this folder (DOC.png, or "
                       "DOC_1.png, DOC_2.png ... with several pages)"),
        QStringLiteral("DIR"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"),
                                       QStringLiteral("write the clean copy to this PDF"),
                                       QStringLiteral("OUT.pdf"));
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"),
        QStringLiteral("the print layout kind (default: the first part's own)"),
        QStringLiteral("K"));
    const QCommandLineOption setOption(
        QStringLiteral("set"),
        QStringLiteral("a display or print option, as on the settings screen (repeatable)"),
        QStringLiteral("OPTION=0|1"));
    const QCommandLineOption opsOption(
        QStringLiteral("ops"),
        QStringLiteral("write the strip's and the pages' operations as text into this folder"),
        QStringLiteral("DIR"));
    parser.addOptions(
        {partOption, stripOption, pagesOption, pdfOption, layoutOption, setOption, opsOption});
    // On --help or an unknown option this call ends the process itself. So does showHelp below,
    // which is why the code after it can count on exactly one document.
    parser.process(application);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        err() << "one document, please\n";
        parser.showHelp(2);
    }
    const std::optional<QList<int>> parts = partList(parser.value(partOption));
    if (!parts) {
        err() << "--part takes part indices separated by commas\n";
        return 2;
    }
    std::optional<int> layout;
    if (parser.isSet(layoutOption)) {
        bool ok = false;
        layout = parser.value(layoutOption).toInt(&ok);
        if (!ok) {
            err() << "--layout takes a number\n";
            return 2;
        }
    }

    app::loadFonts();
    MelokuRepository repository;
    MyHomePageViewModel model(repository);
    const QString document = positional.first();
    if (!model.openFile(document)) {
        err() << "the document was refused: " << document << "\n";
        return 1;
    }
    // A reference into the repository, not a copy: the options set through it are seen by the
    // strip and the pages, which read the same repository.
    MelokuData& data = repository.getData();
    // Options are applied in command-line order, so for a key given twice the last value holds.
    for (const QString& assignment : parser.values(setOption)) {
        if (!applyOption(data.setting, assignment)) {
            err() << "unknown option or value: " << assignment << "\n";
            return 2;
        }
    }
    MyHomePage::loadScoreImages(data);
    for (const int part : *parts) {
        // The range test has to come before at(), which must not be given an index outside the
        // list. Empty slots are refused as well, since the code below dereferences the first part
        // without asking again.
        if (part < 0 || part >= data.chList.size() || !data.chList.at(part)) {
            err() << "the document has no part " << part << " (it has " << data.chList.size()
                  << ")\n";
            return 2;
        }
    }
    const int first = parts->first();
    // The argument of value_or is evaluated even when --layout is given, so the first part must be
    // valid in either case.
    const int layoutKind = layout.value_or(Def::selectedInst(*data.chList.at(first)));

    int failures = 0;
    if (parser.isSet(stripOption) && !writeStrip(repository, first, parser.value(stripOption)))
        ++failures;
    const bool printing = parser.isSet(pagesOption) || parser.isSet(pdfOption);
    // A strip that was asked for is already written at this point, but this return also skips
    // --ops.
    if (printing && Def::isKind(data.chList.at(first)->inst, Def::InstKind::Seiyou)) {
        // As in the window, where the clean copy refuses such a part.
        err() << "the Western staff has no clean copy\n";
        return 1;
    }
    if (parser.isSet(pagesOption)) {
        const QString folder = parser.value(pagesOption);
        QDir().mkpath(folder);
        // completeBaseName drops only the last suffix: "a.b.mlk" becomes "a.b.png" in the folder.
        const QString path =
            QDir(folder).filePath(QFileInfo(document).completeBaseName() + QStringLiteral(".png"));
        if (!model.writePngPages(*parts, layoutKind, path)) {
            err() << "the pages could not be composed or written\n";
            ++failures;
        }
    }
    if (parser.isSet(pdfOption)) {
        const QString path = parser.value(pdfOption);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!model.writePdf(*parts, layoutKind, path)) {
            err() << "the PDF could not be composed or written\n";
            ++failures;
        }
    }
    if (parser.isSet(opsOption)) {
        const QDir folder(parser.value(opsOption));
        QDir().mkpath(folder.path());
        // The width is worked out as in writeStrip; the two must stay alike for strip.ops to match
        // the PNG.
        const qint64 sheet = MyHomePage::sheetLength(repository.getScoreLastPos());
        const int width = std::max(1, MyHomePage::sheetWidth(sheet, 0));
        MelokuViewScoreDraw strip(repository, first, QPointF(0, 0),
                                  QSizeF(width, Def::stripHeight));
        if (!writeOps(strip._buildPicture().flat(), folder.filePath(QStringLiteral("strip.ops"))))
            ++failures;
        // For the Western staff the page recordings are left out without counting a failure, and
        // strip.ops is still written.
        if (!Def::isKind(data.chList.at(first)->inst, Def::InstKind::Seiyou)) {
            const MyHomePageViewModel::PageKind kind = model.pageKindOf(*parts, layoutKind);
            MelokuPainterScore score(&repository, *parts, layoutKind);
            score.init(kind.line, true, *parts);
            for (int page = 0; page < score.pageCount; ++page) {
                // Each page gets a new canvas, so a recording holds the operations of one page
                // only. Pages count from 0 here and from 1 in the file names: page 0 goes to
                // page_1.ops.
                kit::Canvas canvas(kind.raster);
                model.drawPage(score, *parts, layoutKind, page, canvas);
                if (!writeOps(canvas.take(),
                              folder.filePath(QStringLiteral("page_%1.ops").arg(page + 1))))
                    ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
