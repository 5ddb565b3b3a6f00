// Clean copies as one PDF document: for the preview, which shows, prints and
// keeps it, and for the PDF file the user saves.

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include "core/meloku_file_io.h"
#include "core/meloku_pdf_creator.h"
#include "model/document/meloku_data.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/main/meloku_viewmodel_main.h"

namespace {
const QString kPdfSuffix = QStringLiteral("pdf");
constexpr int kPdfBuildingNoticeSeconds = 10;
constexpr int kSavedNoticeSeconds = 5;

// Between two pages the screen is kept alive (the progress indicator turns,
// notices are drawn) while clicks and keys wait: the document must not
// change under a composition that is half done.
void letTheScreenBreathe() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
}  // namespace

std::optional<MyHomePageViewModel::CleanCopy> MyHomePageViewModel::buildCleanCopy(
    const QList<int>& parts, int layoutKind, bool keepPages,
    const std::function<bool()>& betweenPages) {
    MelokuPdfDocument document;
    MelokuPdfCreator creator(document, layoutKind);
    CleanCopy copy;
    // The first page that cannot be composed or placed ends the document:
    // a copy with a page missing is no copy.
    // Each page's pixels go into the document as they are drawn; only the
    // preview, which shows the page images, has them encoded as PNG too.
    const bool composed =
        composeCleanCopyRasters(parts, layoutKind, [&](int page, int, const QImage& raster) {
            if (!creator.add(raster)) return false;
            if (keepPages) {
                QByteArray png = encodePage(raster);
                if (png.isEmpty()) {
                    qWarning() << "cannot encode page" << page + 1 << "as PNG";
                    return false;
                }
                copy.pages.append(std::move(png));
            }
            return !betweenPages || betweenPages();
        });
    if (!composed || document.pageCount() == 0) {
        qWarning() << "the clean copy could not be composed";
        return std::nullopt;
    }
    copy.pdf = creator.get().bytes();
    if (copy.pdf.isEmpty()) {
        qWarning() << "the clean copy could not be written as PDF";
        return std::nullopt;
    }
    return copy;
}

void MyHomePageViewModel::printing(const QList<int>& parts, int layoutKind, QObject* context,
                                   std::function<void(std::optional<CleanCopy>)> ready) {
    QPointer<QObject> receiver(context);
    // A zero-length delay first, so that the preview is on screen before the
    // first page is composed.
    QTimer::singleShot(0, this, [this, parts, layoutKind, receiver, ready = std::move(ready)] {
        if (!receiver) return;
        std::optional<CleanCopy> copy = buildCleanCopy(parts, layoutKind, true, [&receiver] {
            letTheScreenBreathe();
            return !receiver.isNull();
        });
        // A preview closed meanwhile gets nothing; the copy is dropped.
        if (receiver) ready(std::move(copy));
    });
}

void MyHomePageViewModel::pdfSave(const QList<int>& parts, int layoutKind) {
    auto* dialogs = platform::Registry::instance().fileDialogs();
    if (!dialogs) return;
    const std::optional<QString> chosen =
        dialogs->saveFile(QStringLiteral("譜面の保存（PDF）"),
                          documentName() + QStringLiteral(".pdf"), {kPdfSuffix}, kPdfSuffix);
    if (!chosen) return;
    const QString path = withSuffix(*chosen, kPdfSuffix);
    CommonSnackBar::showSnackBar(QStringLiteral("PDFファイルを作成中..."),
                                 kPdfBuildingNoticeSeconds);
    // The notice comes only after the file was written. A copy that could not
    // be composed has no write error, and so no reason.
    MelokuFileIo::WriteError error;
    if (!writePdf(parts, layoutKind, path, &error)) {
        MelokuFileIo::showFailureNotice(error.failure);
        return;
    }
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), kSavedNoticeSeconds);
}

bool MyHomePageViewModel::writePdf(const QList<int>& parts, int layoutKind, const QString& path,
                                   MelokuFileIo::WriteError* error) {
    const std::optional<CleanCopy> copy = buildCleanCopy(parts, layoutKind, false, [] {
        letTheScreenBreathe();
        return true;
    });
    if (!copy) return false;
    // Written beside the target and moved over it only when complete.
    MelokuFileIo::WriteError written;
    if (!MelokuFileIo::writeBytes(path, copy->pdf, &written)) {
        qWarning() << "cannot save the PDF" << path << written.reason;
        if (error) *error = written;
        return false;
    }
    return true;
}
