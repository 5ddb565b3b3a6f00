#include "view/main/meloku_viewmodel_main.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QUtf8StringView>
#include <QtDebug>

#include "core/meloku_doc_loader.h"
#include "core/meloku_file_io.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_edit_scope.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "platform/platform.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_view_edit.h"

namespace {

const QString kDocumentSuffix = QStringLiteral("mlk");
const QString kChangedOnDisk = QStringLiteral(
    "このファイルは、開いた後か保存した後にほかで書き換えられています。上書きすると、その内容は"
    "失われます。");
constexpr int kFileNoticeSeconds = 5;

// A file that announces UTF-8 with a byte-order mark but is not UTF-8 after
// it is broken, not in some other encoding; it is not opened at all.
bool markedTextIsUtf8(const QByteArray& bytes) {
    static const QByteArray mark("\xEF\xBB\xBF");
    if (!bytes.startsWith(mark)) return true;
    return QUtf8StringView(bytes.sliced(mark.size())).isValidUtf8();
}

}  // namespace

MyHomePageViewModel::MyHomePageViewModel(MelokuRepository& repository, QObject* parent)
    : QObject(parent), repository_(repository) {
    // The start-up document counts as saved until the first edit.
    if (!repository_.getData().edited) markSaved();
}

void MyHomePageViewModel::markSaved() {
    MelokuData& data = repository_.getData();
    data.edited = false;
    savedState_.reset();
    if (!data.historyList.isEmpty() && data.historyList.last() &&
        repository_.documentMatches(*data.historyList.last()))
        savedState_ = data.historyList.last();
}

void MyHomePageViewModel::undo() {
    MelokuData& data = repository_.getData();
    const qsizetype before = data.historyList.size();
    repository_.undo();
    if (data.historyList.size() >= before || data.historyList.isEmpty()) return;
    // The document was just restored from the newest snapshot. An edit that
    // records the state before it and after it leaves a snapshot of its own
    // holding the saved document, so snapshots are also compared by content.
    const MelokuDataPtr saved = savedState_.lock();
    if (saved && (data.historyList.last() == saved || repository_.documentMatches(*saved)))
        data.edited = false;
}

QString MyHomePageViewModel::windowTitleFor(const QString& songTitle) {
    return (songTitle.isEmpty() ? QStringLiteral("無題") : songTitle) +
           QStringLiteral(" - Kanzora");
}

void MyHomePageViewModel::applyWindowTitle(const QString& songTitle) {
    if (auto* wm = platform::Registry::instance().windowManager())
        wm->setTitle(windowTitleFor(songTitle));
}

QString MyHomePageViewModel::documentName() const {
    const QString& title = repository_.getData().title;
    return title.isEmpty() ? QStringLiteral("無題") : title;
}

QString MyHomePageViewModel::withDocumentSuffix(const QString& path) {
    return withSuffix(path, kDocumentSuffix);
}

QString MyHomePageViewModel::withSuffix(const QString& path, const QString& suffix) {
    // Only the file name counts: a dot in a folder name is no suffix.
    const QString name = QFileInfo(path).fileName();
    if (!name.contains(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')))
        return path + QLatin1Char('.') + suffix;
    return path;
}

void MyHomePageViewModel::notifyListeners() {
    if (notifyPending_) return;
    notifyPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            notifyPending_ = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

void MyHomePageViewModel::clearSelectedTracker() {
    MelokuData& data = repository_.getData();
    for (const auto& tracker : data.selectedTrackerList)
        if (tracker) tracker->markSelected(false);
    data.selectedTrackerList.clear();
    data.selectedPos.reset();
}

void MyHomePageViewModel::clearColumnMarking() {
    // Removes the marked column from the canvas and the ruler alike.
    if (MelokuViewEdit* edit = repository_.getData().viewEdit.data())
        edit->selectedLineResetAll(std::nullopt, std::nullopt);
}

bool MyHomePageViewModel::confirmLeavingEdits() {
    MelokuData& data = repository_.getData();
    if (!data.edited) return true;
    const MelokuDataPtr newest = data.historyList.isEmpty() ? nullptr : data.historyList.last();
    if (newest && newest == leaveAgreed_.lock() && repository_.documentMatches(*newest))
        return true;
    if (!CommonDialog::showYesNoDialog(
            QStringLiteral("未保存のデータがあります。操作を続けますか？"), YesNoEnter::no))
        return false;
    leaveAgreed_.reset();
    if (newest && repository_.documentMatches(*newest)) leaveAgreed_ = newest;
    return true;
}

void MyHomePageViewModel::fileOpen() {
    if (!confirmLeavingEdits()) return;
    auto* dialogs = platform::Registry::instance().fileDialogs();
    if (!dialogs) return;
    const std::optional<QString> chosen = dialogs->openFile(QString(), {kDocumentSuffix});
    if (!chosen) return;
    openFile(*chosen);
}

bool MyHomePageViewModel::openFile(const QString& path) {
    MelokuData& data = repository_.getData();
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot read" << path << file.errorString();
        return false;
    }
    // Refused before a byte is read: the document stays as it is.
    if (file.size() > MelokuDocLoader::maxFileBytes) {
        qWarning() << "document file too large:" << path << file.size() << "bytes";
        CommonSnackBar::showSnackBar(
            QStringLiteral("楽譜データが大きすぎるため読み込めません（%1 まで）")
                .arg(MelokuDocLoader::maxFileSizeText()),
            kFileNoticeSeconds);
        return false;
    }
    // Taken before the bytes are read, so that a write while they are read
    // shows at the next save.
    const std::optional<MelokuFileIo::FileStamp::Identity> identity =
        MelokuFileIo::identityOf(file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qWarning() << "cannot read" << path << file.errorString();
        return false;
    }
    if (!markedTextIsUtf8(bytes)) {
        qWarning() << "not UTF-8 after its byte-order mark:" << path;
        CommonSnackBar::showSnackBar(MelokuDocLoader::refusalNotice(),
                                     MelokuDocLoader::refusalNoticeSeconds);
        return false;
    }
    {
        MelokuEditScope scope(repository_, MelokuEditScope::Snapshots::restart);
        // The repository shows its own notice when it refuses the text, and
        // then nothing here may change either.
        if (!repository_.dataOpen(decodeDocumentBytes(bytes))) {
            scope.cancel();
            return false;
        }
        clearSelectedTracker();
        clearColumnMarking();
    }
    markSaved();
    data.filePath = path;
    diskStamp_ = MelokuFileIo::stampOf(path, bytes, identity);
    applyWindowTitle(data.title);
    notifyListeners();
    return true;
}

void MyHomePageViewModel::fileSave(bool overwrite) {
    MelokuData& data = repository_.getData();
    const auto askForTarget = [&]() -> QString {
        auto* dialogs = platform::Registry::instance().fileDialogs();
        if (!dialogs) return {};
        const std::optional<QString> chosen = dialogs->saveFile(
            QStringLiteral("名前を付けて保存"), documentName() + QStringLiteral(".mlk"),
            {kDocumentSuffix}, kDocumentSuffix);
        return chosen ? withDocumentSuffix(*chosen) : QString();
    };
    const bool overOwnFile = overwrite && !data.filePath.isEmpty();
    QString target = overOwnFile ? withDocumentSuffix(data.filePath) : askForTarget();
    if (target.isEmpty()) return;
    // The repository refuses a document its own reader could not open again,
    // with a notice of its own; nothing is written then.
    const QStringList lines = repository_.dataSave();
    if (lines.isEmpty()) return;
    const QByteArray bytes = encodeDocument(lines);
    // A file the reader would refuse is not written: the old one stays.
    if (bytes.size() > MelokuDocLoader::maxFileBytes) {
        qWarning() << "document of" << bytes.size() << "bytes not written to" << target;
        MelokuFileIo::showFailureNotice(QStringLiteral("楽譜データが大きすぎます（%1 まで）")
                                            .arg(MelokuDocLoader::maxFileSizeText()));
        return;
    }
    // Another program, or another window of this one, may have written the
    // document's own file since it was opened or saved here: that version is
    // never replaced without a question. The writer compares at the last
    // moment, when the new file is complete beside the old one, so a save
    // that overlaps this one is seen too.
    std::optional<MelokuFileIo::FileStamp> expected;
    if (overOwnFile && diskStamp_ && diskStamp_->path == target) expected = diskStamp_;
    // Written to a temporary file and renamed over the old one only when
    // complete, so a failed save never damages the previous document; the
    // user is told, and the document stays marked as edited.
    MelokuFileIo::SaveResult saved;
    while (true) {
        saved = MelokuFileIo::saveOver(target, bytes, expected ? &*expected : nullptr);
        if (saved.error.failure != MelokuFileIo::Failure::changedElsewhere) break;
        enum { overwriteIt, saveAs, cancel };
        const int answer = CommonDialog::showChoiceDialog(
            kChangedOnDisk,
            {QStringLiteral("上書き"), QStringLiteral("名前を付けて保存"),
             QStringLiteral("キャンセル")},
            cancel);
        if (answer == overwriteIt) {
            // Replaces the version the question was about, and no later one.
            expected = saved.stamp;
        } else if (answer == saveAs) {
            target = askForTarget();
            if (target.isEmpty()) return;
            expected.reset();
        } else {
            return;  // the other version stays whole
        }
    }
    if (saved.error.failure != MelokuFileIo::Failure::none) {
        qWarning() << "cannot save" << target << saved.error.reason;
        MelokuFileIo::showFailureNotice(saved.error);
        return;
    }
    markSaved();
    data.filePath = target;
    diskStamp_ = saved.stamp;
    CommonSnackBar::showSnackBar(QStringLiteral("保存しました"), kFileNoticeSeconds);
}
