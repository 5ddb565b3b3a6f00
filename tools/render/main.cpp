// kanzora-render: what the program draws for one document, written to files
// for a developer to look at. The document is opened by the program's own
// reader; the strip is the part's notation strip as the window records it,
// the pages and the PDF are the clean copy as the program saves it. Nothing
// here draws on its own, so a picture shows exactly what a user would see.
//
//   kanzora-render DOC.mlk [--part N[,M...]] [--strip OUT.png] [--pages DIR]
//                          [--pdf OUT.pdf] [--layout K] [--set OPTION=0|1 ...]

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
#include "model/def_canvas.h"
#include "model/def_instrument.h"
#include "model/def_sheet.h"
#include "model/meloku_data.h"
#include "model/meloku_repository.h"
#include "model/meloku_setting.h"
#include "view/meloku_viewmodel_main.h"
#include "view/my_home_page.h"
#include "view/score/meloku_view_score.h"

namespace {

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// "0,2" -> {0, 2}; nothing on a malformed list.
std::optional<QList<int>> partList(const QString& text) {
    QList<int> parts;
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
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    const QString key = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    if (value != QLatin1String("0") && value != QLatin1String("1")) return false;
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
    const QImage image = strip._buildPicture().flat().rasterize();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        err() << "cannot encode the strip\n";
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    MelokuFileIo::WriteError error;
    if (!MelokuFileIo::writeBytes(path, png, &error)) {
        err() << "cannot write " << path << ": " << error.reason << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A tool for the console: no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
    parser.addOptions({partOption, stripOption, pagesOption, pdfOption, layoutOption, setOption});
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
    MelokuData& data = repository.getData();
    for (const QString& assignment : parser.values(setOption)) {
        if (!applyOption(data.setting, assignment)) {
            err() << "unknown option or value: " << assignment << "\n";
            return 2;
        }
    }
    MyHomePage::loadScoreImages(data);
    for (const int part : *parts) {
        if (part < 0 || part >= data.chList.size() || !data.chList.at(part)) {
            err() << "the document has no part " << part << " (it has " << data.chList.size()
                  << ")\n";
            return 2;
        }
    }
    const int first = parts->first();
    const int layoutKind = layout.value_or(Def::selectedInst(*data.chList.at(first)));

    int failures = 0;
    if (parser.isSet(stripOption) && !writeStrip(repository, first, parser.value(stripOption)))
        ++failures;
    const bool printing = parser.isSet(pagesOption) || parser.isSet(pdfOption);
    if (printing && Def::isKind(data.chList.at(first)->inst, Def::InstKind::Seiyou)) {
        // As in the window, where the clean copy refuses such a part.
        err() << "the Western staff has no clean copy\n";
        return 1;
    }
    if (parser.isSet(pagesOption)) {
        const QString folder = parser.value(pagesOption);
        QDir().mkpath(folder);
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
    return failures == 0 ? 0 : 1;
}
