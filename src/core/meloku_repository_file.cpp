// The repository's two document-file operations: the writer's entry point
// and the open gate in front of the reader.

#include <QDebug>
#include <utility>

#include "core/meloku_doc_creator.h"
#include "core/meloku_doc_loader.h"
#include "core/meloku_file_io.h"
#include "model/def/def_data.h"
#include "model/def/def_sheet.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"

namespace {

const QString kNewerDocument = QStringLiteral(
    "楽譜データがこのソフトより新しいバージョンのため読み込めません。最新版のソフトをご利用くださ"
    "い");
const QString kTuningsLeftOut = QStringLiteral("読み込めない調弦を省きました");
constexpr int kNoticeSeconds = 5;

// Read once: every open and save asks for it, several times.
const QList<qint64>& systemVersion() {
    static const QList<qint64> version = Def::splitStringVersionToInt(Def::versionText.toString());
    return version;
}

// Moves the document read into the live one, which is refilled and never
// replaced. Clearing it first empties, in place, the note records of the old
// events that a note box may still show.
void adoptDocument(MelokuData& live, MelokuData& read, MelokuDocumentKey key) {
    Def::melokuDataClear(live);
    live.replaceDocument(std::move(static_cast<MelokuDocument&>(read)), key);
    live.lastEditCh = read.lastEditCh;
    live.ch = read.ch;
}

}  // namespace

QStringList MelokuRepository::dataSave() {
    // A file the reader would refuse is not written at all: the old file
    // stays, and the user learns why.
    if (getData().chList.size() > MelokuDocLoader::maxParts) {
        qWarning("document writer: %lld parts, more than a document can hold; nothing written",
                 qlonglong(getData().chList.size()));
        MelokuFileIo::showFailureNotice(QStringLiteral("パート数が最大の15個を超えています"));
        return {};
    }
    return MelokuDocCreator(*this).melokuSave(systemVersion());
}

bool MelokuRepository::dataOpen(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    const QStringList lines = normal.split(u'\n');

    // Only the first three lines decide whether this is a document and
    // whether this version can read it.
    bool isDocument = false;
    QList<qint64> fileVersion = {0, 0, 0, 0, 0};
    if (lines.size() >= 3) {
        for (qsizetype i = 0; i < 3; ++i) {
            const QString& line = lines.at(i);
            if (line == u"#meloku vantrel 3" || line == u"#meloku vantrel") {
                isDocument = true;
                continue;
            }
            const QStringList fields = Def::splitStringToString(line);
            if (fields.size() >= 2 && fields.at(0) == u"#ver") {
                if (auto version = MelokuDocLoader::versionOfField(fields.at(1))) {
                    fileVersion = *version;
                }
            }
        }
    }
    if (!isDocument) {
        CommonSnackBar::showSnackBar(MelokuDocLoader::refusalNotice(),
                                     MelokuDocLoader::refusalNoticeSeconds);
        return false;
    }
    if (!Def::versionRightIsNew(fileVersion, systemVersion())) {
        CommonSnackBar::showSnackBar(kNewerDocument, kNoticeSeconds);
        return false;
    }

    // The reader builds a document of its own; the open one is replaced only
    // when the whole file was read.
    MelokuDocLoader loader(*this);
    loader.melokuLoad(lines, systemVersion());
    if (loader.failed()) {
        CommonSnackBar::showSnackBar(MelokuDocLoader::refusalNotice(),
                                     MelokuDocLoader::refusalNoticeSeconds);
        return false;
    }
    touchAllScores();
    adoptDocument(getData(), loader.document(), MelokuDocumentKey{});
    const QList<qint64>& doomed = loader.partsToDelete();
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) channelDelete(*it);
    changeCh(getData().ch);
    // What the reader left out or cut is said: without a word a part would
    // just show no tuning name, and a note would be missing unseen.
    QStringList leftOut;
    if (loader.droppedTunings() > 0) leftOut << kTuningsLeftOut;
    if (loader.droppedEntries() > 0)
        leftOut << QStringLiteral("読み込めない音符や記号 %1 個を省きました")
                       .arg(loader.droppedEntries());
    if (loader.textsCut() > 0) leftOut << QStringLiteral("長すぎる文字列を切り詰めました");
    if (!leftOut.isEmpty())
        CommonSnackBar::showSnackBar(leftOut.join(QLatin1Char('\n')), kNoticeSeconds);
    return true;
}
