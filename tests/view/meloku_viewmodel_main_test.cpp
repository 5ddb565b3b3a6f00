/*
 * Drives the main view model's open and save commands against real files in a temporary directory,
 * with fakes answering dialogs and questions and recording titles and notices. A typical test sets
 * the document's fields directly, tells a fake what the next dialog or question returns, runs one
 * command, then checks the document, the bytes on disk and the recorded notices. The view model
 * and the tests share one repository, so whatever a test changes there is what the command sees.
 * Write and read hooks installed in the file layer let a test fail a write or slip another version
 * in mid-save. The hooks outlast a single call, so each test that installs one puts the previous
 * one back.
 */
#include "view/main/meloku_viewmodel_main.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "core/meloku_doc_loader.h"
#include "core/meloku_file_io.h"
#include "model/document/meloku_data.h"
#include "model/document/meloku_text_codec.h"
#include "model/repository/meloku_repository.h"
#include "model/services/notice_service.h"
#include "support/fake_platform.h"
#include "support/file_permissions.h"
#include "support/waits.h"
#include "view/canvas/meloku_rect_tracker.h"
#include "view/canvas/meloku_viewmodel_edit.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the fakes exist
// before the repository and the view model and outlive both. Each test gets a new fixture, and
// with it an empty directory and a fresh document.
class MainViewModelTest : public ::testing::Test {
  protected:
    MelokuData& data() { return repository.getData(); }

    // The start-up document with the given title, as the program writes it.
    QString documentText(const QString& title) {
        // A repository of its own keeps the document under test out of this: only the returned
        // text carries the title. The lines are joined without a newline after the last one.
        MelokuRepository other;
        other.getData().title = title;
        return other.dataSave().join(QLatin1Char('\n'));
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // An EXPECT rather than an ASSERT, because a fatal assertion needs a function returning
        // void. WriteOnly truncates, so a name can be reused in a loop, and the bytes reach the
        // disk when the QFile is destroyed on return.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A document state that an open must not touch when it refuses a file.
    void markUnsavedWork() {
        data().title = QStringLiteral("作業中");
        data().filePath = QStringLiteral("/somewhere/old.mlk");
        // Besides adding a history entry, this leaves the document marked as edited, which the
        // test of the unsaved-work question asserts. Tests that want no question clear the flag
        // afterwards.
        repository.saveHistory();
    }

    fake::Platform platform;
    RecordingNoticeService notices;
    MelokuRepository repository;
    MyHomePageViewModel model{repository};
    QTemporaryDir dir;
};

TEST_F(MainViewModelTest, OpensUtf8WithAndWithoutAMarkAndWindows31J) {
    const QString title = QStringLiteral("春の海～");
    const QByteArray utf8 = documentText(title).toUtf8();
    QStringEncoder sjis("windows-31j");
    // Which encodings are available by name depends on how Qt was built. Without this check a
    // missing converter would show up later as a confusing byte mismatch.
    ASSERT_TRUE(sjis.isValid());
    const QByteArray cp932 = sjis.encode(documentText(title));
    ASSERT_TRUE(cp932.contains(QByteArray("\x81\x60", 2))) << "the wave dash is 81 60";
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"bom.mlk", QByteArray("\xEF\xBB\xBF") + utf8},
        {"plain.mlk", utf8},
        {"cp932.mlk", cp932},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Each round starts with an empty title, so the title left by the previous file cannot
        // make the next check pass.
        data().title.clear();
        const QString path = writeFile(QString::fromLatin1(f.name), f.bytes);
        platform.files->nextOpen = path;
        QSignalSpy changed(&model, &MyHomePageViewModel::changed);
        model.fileOpen();
        EXPECT_EQ(data().title, title);
        // Bytes 81 60 become U+FF5E in Windows-31J but U+301C in plain Shift_JIS. The check on the
        // code point catches a reader that picks the wrong table, since the two characters look
        // nearly alike.
        EXPECT_EQ(data().title.back(), QChar(0xFF5E));
        EXPECT_EQ(data().filePath, path);
        EXPECT_FALSE(data().edited);
        // The list stays at one entry in the second and third rounds too, so an open restarts the
        // history instead of adding to it.
        EXPECT_EQ(data().historyList.size(), 1);
        EXPECT_EQ(platform.window->title(), title + QStringLiteral(" - Kanzora"));
        EXPECT_EQ(platform.files->lastExtensions, QStringList{QStringLiteral("mlk")});
        // The wait succeeds only if the signal comes while it runs, so this also shows that the
        // change is announced from the event loop after fileOpen has returned.
        EXPECT_TRUE(changed.wait(100));
    }
}

TEST_F(MainViewModelTest, ARefusedFileShowsItsNoticeAndChangesNothing) {
    markUnsavedWork();
    data().edited = false;  // so that no question comes first
    const qsizetype history = data().historyList.size();
    const qsizetype parts = data().chList.size();
    platform.window->setTitle(QStringLiteral("作業中 - Kanzora"));
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"text.mlk", "hello\nworld\nagain\n"},
        {"bom-only.mlk", "\xEF\xBB\xBF"},
        {"newer.mlk", "#meloku vantrel 3\n#ver,3.1.0.r.1\n#title,x\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // The fake keeps adding to its list, so it is emptied in each round for the count of one
        // below to mean this file alone.
        notices.notices.clear();
        platform.files->nextOpen = writeFile(QString::fromLatin1(f.name), f.bytes);
        model.fileOpen();
        // Fatal on purpose: the next line indexes the list and must not run on an empty one.
        ASSERT_EQ(notices.notices.size(), 1);
        EXPECT_EQ(notices.notices[0].seconds, 5);
        EXPECT_EQ(data().title, QStringLiteral("作業中"));
        EXPECT_EQ(data().filePath, QStringLiteral("/somewhere/old.mlk"));
        EXPECT_EQ(data().historyList.size(), history);
        EXPECT_EQ(data().chList.size(), parts);
        EXPECT_EQ(platform.window->title(), QStringLiteral("作業中 - Kanzora"));
    }
}

TEST_F(MainViewModelTest, ABrokenFileAfterAByteOrderMarkIsNotOpenedAndSaysSo) {
    markUnsavedWork();
    data().edited = false;
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + documentText(QStringLiteral("壊れ")).toUtf8();
    // Neither FF nor FE can occur in well-formed UTF-8. They stand at the very end, so everything
    // before them decodes properly and a reader that ignored the error would show a plausible
    // document with the new title.
    bytes.append("\xFF\xFE");
    platform.files->nextOpen = writeFile(QStringLiteral("broken.mlk"), bytes);
    model.fileOpen();
    EXPECT_EQ(data().title, QStringLiteral("作業中"));
    // The notice of any file the reader refuses.
    EXPECT_EQ(notices.notices, (QList<RecordingNoticeService::Notice>{
                                   {QStringLiteral("楽譜データを読み込めませんでした"), 5}}));
}

TEST_F(MainViewModelTest, OpenOfAnEditedDocumentAsksFirstAndNoEndsIt) {
    markUnsavedWork();
    ASSERT_TRUE(data().edited);
    platform.files->nextOpen = writeFile(QStringLiteral("a.mlk"), documentText("A").toUtf8());
    notices.answer = false;
    model.fileOpen();
    // Comparing the whole list also proves that the question was asked exactly once.
    EXPECT_EQ(notices.questions,
              QStringList{QStringLiteral("未保存のデータがあります。操作を続けますか？")});
    EXPECT_EQ(data().title, QStringLiteral("作業中"));

    // The chosen path is not set again: the fake still holds a.mlk, so the only thing that differs
    // from the first attempt is the answer.
    notices.answer = true;
    model.fileOpen();
    EXPECT_EQ(data().title, QStringLiteral("A"));
}

TEST_F(MainViewModelTest, CancelledDialogAndMissingFileChangeNothing) {
    markUnsavedWork();
    data().edited = false;
    // An empty optional plays the part of a dialog closed without a choice.
    platform.files->nextOpen.reset();
    model.fileOpen();
    platform.files->nextOpen = dir.filePath(QStringLiteral("missing.mlk"));
    model.fileOpen();
    EXPECT_EQ(data().title, QStringLiteral("作業中"));
    // Checked after both attempts. A path that does not exist is passed over silently, unlike a
    // file that is read and refused, which brings a notice.
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST_F(MainViewModelTest, SaveAsWritesTheFileAndShowsTheNoticeAfterwards) {
    data().edited = true;
    // The name is given without a suffix, so that the file must turn up as 曲.mlk and the document
    // must remember that name, not the one the dialog returned.
    const QString chosen = dir.filePath(QStringLiteral("曲"));
    platform.files->nextSave = chosen;
    model.fileSave(false);
    EXPECT_EQ(platform.files->lastTitle, QStringLiteral("名前を付けて保存"));
    // No title was set in this test, so this is the name offered for an untouched document.
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("無題.mlk"));
    EXPECT_EQ(platform.files->lastDefaultSuffix, QStringLiteral("mlk"));
    EXPECT_EQ(platform.files->lastExtensions, QStringList{QStringLiteral("mlk")});

    const QString written = chosen + QStringLiteral(".mlk");
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected bytes are produced from the document after the save, so this also fails if
    // saving altered what the document would write.
    EXPECT_EQ(file.readAll(), encodeDocument(repository.dataSave()));
    EXPECT_FALSE(data().edited);
    EXPECT_EQ(data().filePath, written);
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices[0],
              (RecordingNoticeService::Notice{QStringLiteral("保存しました"), 5}));
}

TEST_F(MainViewModelTest, OverwriteUsesTheKnownPathWithoutADialog) {
    data().title = QStringLiteral("曲名");
    platform.files->nextSave = dir.filePath(QStringLiteral("first.mlk"));
    model.fileSave(true);  // no file yet: asks for a name
    EXPECT_EQ(platform.files->lastDefaultName, QStringLiteral("曲名.mlk"));
    EXPECT_EQ(data().filePath, dir.filePath(QStringLiteral("first.mlk")));

    // Emptied to serve as a marker: the fake fills it in when a save dialog is shown, as the test
    // of saving under a new name relies on.
    platform.files->lastTitle.clear();
    // If a dialog did appear, the save would go to this second name and leave a file there for the
    // check below to find.
    platform.files->nextSave = dir.filePath(QStringLiteral("other.mlk"));
    data().edited = true;
    model.fileSave(true);
    EXPECT_TRUE(platform.files->lastTitle.isEmpty()) << "no dialog for a known path";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.mlk"))));
    EXPECT_FALSE(data().edited);
}

TEST_F(MainViewModelTest, OverwriteOfAFileWithoutSuffixWritesANewFileWithIt) {
    const QString opened = writeFile(QStringLiteral("noext"), documentText("A").toUtf8());
    platform.files->nextOpen = opened;
    model.fileOpen();
    ASSERT_EQ(data().filePath, opened);
    // The overwrite does not go to the opened path: noext lacks a suffix, so the text is written
    // to noext.mlk and the document's path moves there.
    model.fileSave(true);
    EXPECT_EQ(data().filePath, opened + QStringLiteral(".mlk"));
    EXPECT_TRUE(QFile::exists(opened + QStringLiteral(".mlk")));
}

TEST_F(MainViewModelTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    // A folder that is gone, for real; a full disk and a refused write
    // injected into the writer. The old file stays as it was, the document
    // stays marked as edited, and the notice says why.
    const QString old = writeFile(QStringLiteral("keep.mlk"), "old content");
    const QString gone = dir.filePath(QStringLiteral("no-such-folder/new.mlk"));
    const struct {
        QString target;
        // An errno value for the write hook to return. Zero injects nothing, so in the first case
        // the failure comes from the file system itself.
        int fault;
        const char* notice;
    } cases[] = {
        {gone, 0, "保存できませんでした\n保存先のフォルダーがありません"},
        {old, ENOSPC, "保存できませんでした\nディスクの空き容量が足りません"},
        {old, EACCES, "保存できませんでした\n書き込みが許可されていません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        notices.notices.clear();
        // The setter hands back the hook that was installed before. The new one captures the table
        // row by reference, so it must be taken out before the round ends.
        const MelokuFileIo::Fault previous =
            MelokuFileIo::setFaultForTesting([&](const QString&) { return c.fault; });
        data().filePath = c.target;
        data().edited = true;
        model.fileSave(true);
        MelokuFileIo::setFaultForTesting(previous);
        EXPECT_TRUE(data().edited);
        EXPECT_EQ(data().filePath, c.target);
        EXPECT_EQ(notices.notices,
                  (QList<RecordingNoticeService::Notice>{{QString::fromUtf8(c.notice), 5}}));
        // Read again in every round, including the one aimed at the missing folder, so no failed
        // save can have touched this file.
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old content"));
    }
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(MainViewModelTest, ADocumentFileLargerThanTheLimitIsRefusedUnread) {
    // A document padded with its comment to exactly the limit opens (the
    // comment cut, with its notice); one byte more is refused before it is
    // read, with the document, its path and its history as they were.
    const QByteArray head = documentText(QStringLiteral("大きい")).toUtf8();
    const auto fileOf = [&](qint64 size) {
        QByteArray bytes = head;
        const QByteArray marker("#comment\n");
        const qsizetype at = bytes.indexOf(marker) + marker.size();
        // The filler is one line of a's plus its newline, sized to make up the difference. For a
        // head of 500 bytes and a wanted size of 1000, that is 499 letters and one newline, 500
        // bytes in all. Sizes are counted in UTF-8 bytes, as the limit is.
        bytes.insert(at, QByteArray(size - bytes.size() - 1, 'a') + '\n');
        EXPECT_EQ(bytes.size(), size);
        return bytes;
    };
    const qint64 limit = MelokuDocLoader::maxFileBytes;
    const QString tooLarge =
        QStringLiteral("楽譜データが大きすぎるため読み込めません（32 MB まで）");
    const struct {
        qint64 size;
        bool opens;
        QString notice;
    } cases[] = {
        {limit, true, QStringLiteral("長すぎる文字列を切り詰めました")},
        {limit + 1, false, tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Needed in each round, because the first case opens its file and so replaces the title
        // and the path that the second case expects to find unchanged.
        markUnsavedWork();
        data().edited = false;
        notices.notices.clear();
        // The saved form serves as a snapshot, so one comparison covers everything the document
        // would write instead of a few chosen fields.
        const QStringList before = repository.dataSave();
        const qsizetype history = data().historyList.size();
        const QString path = writeFile(QStringLiteral("large.mlk"), fileOf(c.size));
        platform.files->nextOpen = path;
        model.fileOpen();
        EXPECT_EQ(notices.notices, (QList<RecordingNoticeService::Notice>{{c.notice, 5}}));
        if (c.opens) {
            EXPECT_EQ(data().title, QStringLiteral("大きい"));
            EXPECT_EQ(data().filePath, path);
        } else {
            EXPECT_EQ(repository.dataSave(), before);
            EXPECT_EQ(data().filePath, QStringLiteral("/somewhere/old.mlk"));
            EXPECT_EQ(data().historyList.size(), history);
        }
    }
}

TEST_F(MainViewModelTest, ADocumentTheReaderWouldRefuseIsNotWritten) {
    // The input fields take texts of any length, and no command makes more
    // than fifteen parts; a document the reader would refuse must never
    // replace a file that opens.
    const struct {
        const char* name;
        // Brings the document into the state to be refused. The first case fills the comment with
        // as many letters as the limit has bytes, so the other lines of the document push the
        // total over it.
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"larger than a document file may be",
         [&] { data().comment = QString(MelokuDocLoader::maxFileBytes, u'a'); },
         QStringLiteral("楽譜データが大きすぎます（32 MB まで）")},
        {"more than fifteen parts",
         [&] {
             // The document is carried over from the first case, and its oversized comment would
             // still be there to spoil this one.
             data().comment.clear();
             // The loop goes on while there are fifteen parts or fewer, so it stops at sixteen,
             // the smallest number that is too many.
             while (data().chList.size() <= 15)
                 repository.channelAdd(0, std::make_shared<MelokuChData>(MelokuChData{.inst = 3}),
                                       QStringLiteral("箏"));
         },
         QStringLiteral("パート数が最大の15個を超えています")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.notices.clear();
        const QString path = writeFile(QStringLiteral("song.mlk"), "old content");
        c.make();
        data().filePath = path;
        data().edited = true;
        model.fileSave(true);
        EXPECT_TRUE(data().edited);
        EXPECT_EQ(notices.notices, (QList<RecordingNoticeService::Notice>{
                                       {QStringLiteral("保存できませんでした\n") + c.reason, 5}}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("old content"));
    }
}

// ---- A file written by someone else since --------------------------------------------

// The file of the open document is rewritten behind its back (another
// program, another window of this one); the next save asks before it
// replaces that version, and every answer keeps one of the two versions.
class MainViewModelRewrittenFileTest : public MainViewModelTest {
  protected:
    // The values are positions in the list of buttons in the question below: 0 for the first, 2
    // for the last. The value -1 matches no button and stands for a question closed without an
    // answer. Reordering the buttons means renumbering here.
    enum Answer { overwriteIt = 0, saveAs = 1, cancel = 2, dismissed = -1 };

    const QString ours = QStringLiteral("ours");
    const QByteArray theirs = documentText(QStringLiteral("theirs")).toUtf8();

    // Opens a document from its file and edits it.
    QString openAndEdit() {
        // Writing the file anew lets loops call this once per round, each starting from the same
        // content whatever the last round left on disk.
        const QString path =
            writeFile(QStringLiteral("song.mlk"), documentText(QStringLiteral("opened")).toUtf8());
        platform.files->nextOpen = path;
        data().edited = false;  // no question about unsaved work
        model.fileOpen();
        EXPECT_EQ(data().filePath, path);
        data().title = ours;
        // Assigning the title directly does not go through saveHistory, so the flag has to be set
        // by hand.
        data().edited = true;
        return path;
    }
    // The same bytes as the file holds, but rewritten.
    static void rewrite(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        // A fatal assertion here leaves only this helper, not the test that called it. The test is
        // still marked as failed but runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives an empty array, the same as an empty file, so callers
        // must make sure it is readable.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Goes through the real reader into a separate repository, so the check shows that the file on
    // disk is a whole document that opens, and leaves the one under test alone.
    QString titleIn(const QString& path) {
        MelokuRepository other;
        RecordingNoticeService quiet;
        EXPECT_TRUE(other.dataOpen(QString::fromUtf8(contentOf(path))));
        return other.getData().title;
    }
    // The last value is the position of キャンセル in the button list. Tests compare the whole
    // structure, so a change in the wording or in the order of the buttons fails them.
    const RecordingNoticeService::Choice question{
        QStringLiteral(
            "このファイルは、開いた後か保存した後にほかで書き換えられています。上書きする"
            "と、その内容は失われます。"),
        {QStringLiteral("上書き"), QStringLiteral("名前を付けて保存"),
         QStringLiteral("キャンセル")},
        cancel};
};

TEST_F(MainViewModelRewrittenFileTest, EachAnswerKeepsOneOfTheVersionsAndSaysSo) {
    // The other version lands before the save starts, or while the save is
    // under way: after the document was encoded and any earlier look at the
    // file, before the new file takes the old one's place.
    enum class Moment { beforeTheSave, whileSaving };
    const struct {
        Answer answer;
        const char* fileTitle;  // what the document's file holds afterwards
        bool written;           // our version written somewhere
    } cases[] = {
        {overwriteIt, "ours", true},
        {saveAs, "theirs", true},
        {cancel, "theirs", false},
        {dismissed, "theirs", false},
    };
    for (const Moment moment : {Moment::beforeTheSave, Moment::whileSaving}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "moment " << int(moment) << ", answer " << c.answer);
            const QString path = openAndEdit();
            bool landed = false;
            const auto land = [&] {
                // The exchange returns the old flag and sets it, so the other version is written
                // on the first call only. The save calls the hook again when it writes a second
                // time, after an overwrite or under a new name, and a repeat would then undo what
                // is being checked.
                if (!std::exchange(landed, true)) rewrite(path, theirs);
            };
            if (moment == Moment::beforeTheSave) land();
            // The comma expression runs land and yields 0, which lets the write go on. When the
            // version landed before the save, the flag is already set and the hook does nothing.
            const MelokuFileIo::Fault previous =
                MelokuFileIo::setFaultForTesting([&](const QString&) { return land(), 0; });
            // The name holds both the moment and the answer, as in copy1_2.mlk, so a copy saved in
            // an earlier round cannot upset the check that this round left none.
            const QString elsewhere =
                dir.filePath(QStringLiteral("copy%1_%2.mlk").arg(int(moment)).arg(int(c.answer)));
            platform.files->nextSave = elsewhere;
            platform.files->lastTitle.clear();
            notices.choiceQuestions.clear();
            notices.notices.clear();
            notices.choiceAnswer = c.answer;

            model.fileSave(true);
            MelokuFileIo::setFaultForTesting(previous);

            EXPECT_EQ(notices.choiceQuestions, QList<RecordingNoticeService::Choice>{question});
            EXPECT_EQ(titleIn(path), QString::fromUtf8(c.fileTitle));
            // Saving under another name clears the flag as well: our version is then on disk,
            // though not in the original file.
            EXPECT_EQ(data().edited, !c.written);
            EXPECT_EQ(notices.notices.size(), c.written ? 1 : 0);
            if (c.answer == saveAs) {
                EXPECT_EQ(platform.files->lastTitle, QStringLiteral("名前を付けて保存"));
                EXPECT_EQ(titleIn(elsewhere), ours);
                EXPECT_EQ(data().filePath, elsewhere);
            } else {
                EXPECT_TRUE(platform.files->lastTitle.isEmpty()) << "no save dialog";
                EXPECT_FALSE(QFile::exists(elsewhere));
                EXPECT_EQ(data().filePath, path);
            }
            // Nothing is left beside the files.
            EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
            // The pattern also matches names that merely begin with the document's name, so a
            // leftover working file named that way would appear in the list.
            EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("song.mlk*")}, QDir::Files),
                      QStringList{QStringLiteral("song.mlk")});
        }
    }
}

TEST_F(MainViewModelRewrittenFileTest, TwoWindowsSavingTheFileAtOnceLoseNeitherVersion) {
    // A second window holds the same file. Its save runs to its end while
    // the first window's save is under way; the first one to finish wins
    // without a question, the other asks, and a cancel keeps the winner's
    // version whole and its own document unsaved.
    for (const Answer answer : {cancel, overwriteIt}) {
        SCOPED_TRACE(answer);
        const QString path = openAndEdit();
        MelokuRepository otherRepository;
        MyHomePageViewModel otherWindow(otherRepository);
        // Opened by path, without a dialog. From here both windows have the same version of the
        // file as their starting point.
        ASSERT_TRUE(otherWindow.openFile(path));
        otherRepository.getData().title = QStringLiteral("other window");
        otherRepository.getData().edited = true;
        notices.choiceQuestions.clear();
        notices.notices.clear();
        notices.choiceAnswer = answer;

        bool overlapped = false;
        const MelokuFileIo::Fault previous = MelokuFileIo::setFaultForTesting([&](const QString&) {
            // The nested save calls this same hook again. The flag is set before that save starts,
            // so the inner call falls through to the return; otherwise the two would recurse
            // without end.
            if (!std::exchange(overlapped, true)) {
                otherWindow.fileSave(true);
                EXPECT_TRUE(notices.choiceQuestions.isEmpty())
                    << "the first to finish asks nothing";
                EXPECT_FALSE(otherRepository.getData().edited);
            }
            return 0;
        });
        model.fileSave(true);
        MelokuFileIo::setFaultForTesting(previous);

        ASSERT_TRUE(overlapped);
        EXPECT_EQ(notices.choiceQuestions, QList<RecordingNoticeService::Choice>{question});
        if (answer == cancel) {
            EXPECT_EQ(titleIn(path), QStringLiteral("other window"));
            EXPECT_TRUE(data().edited) << "a window whose save did not happen is not saved";
            EXPECT_EQ(notices.notices.size(), 1);  // the other window's "保存しました"
        } else {
            EXPECT_EQ(titleIn(path), ours);
            EXPECT_FALSE(data().edited);
            // Now the other window's next save asks in turn.
            notices.choiceQuestions.clear();
            notices.choiceAnswer = cancel;
            // The first window's overwrite has replaced what this window last saved, so from its
            // side the file has now been rewritten by someone else.
            otherRepository.getData().edited = true;
            otherWindow.fileSave(true);
            EXPECT_EQ(notices.choiceQuestions.size(), 1);
            EXPECT_EQ(titleIn(path), ours);
        }
    }
}

TEST_F(MainViewModelRewrittenFileTest, AnOverwriteReplacesOnlyTheVersionItWasAskedAbout) {
    // A third version arrives while the question about the second is open:
    // the overwrite does not take it along unasked.
    const QString path = openAndEdit();
    const QByteArray third = documentText(QStringLiteral("third")).toUtf8();
    int writes = 0;
    const MelokuFileIo::Fault previous = MelokuFileIo::setFaultForTesting([&](const QString&) {
        // The first write finds theirs arriving and leads to a question; the overwrite starts a
        // second write, which finds the third version and leads to another. Nothing arrives during
        // the third write, so it goes through: three writes, two questions.
        ++writes;
        if (writes == 1) rewrite(path, theirs);
        if (writes == 2) rewrite(path, third);
        return 0;
    });
    // One setting answers both questions, as the fake is not told anything new in between.
    notices.choiceAnswer = overwriteIt;
    model.fileSave(true);
    MelokuFileIo::setFaultForTesting(previous);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(notices.choiceQuestions.size(), 2);
    EXPECT_EQ(titleIn(path), ours);
    EXPECT_FALSE(data().edited);
}

TEST_F(MainViewModelRewrittenFileTest, AFileThatCanNoLongerBeReadIsNotCalledRewritten) {
    // Its permissions were taken away since it was opened: nothing can tell
    // whether another version is there, so nothing is written, and the
    // notice says why instead of asking about a rewrite.
    const QString path = openAndEdit();
    // Has to be read before the permissions go, since contentOf gives an empty array for a file it
    // cannot open.
    const QByteArray before = contentOf(path);
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    {
        // A process running as root reads a file whatever its permission bits say, so the save is
        // made while this guard is alive and confirmed to hold. The block ends its life before the
        // permissions are put back.
        support::HeldToFilePermissions held;
        ASSERT_TRUE(held.held());
        model.fileSave(true);
    }
    // Without this the comparison at the end would read nothing and fail for the wrong reason.
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    EXPECT_TRUE(notices.choiceQuestions.isEmpty());
    // The reason is built from strerror, so the expected text follows the wording of the system
    // the test runs on.
    EXPECT_EQ(notices.notices,
              (QList<RecordingNoticeService::Notice>{
                  {QStringLiteral("保存できませんでした\nファイルを読み取れません（%1）")
                       .arg(QString::fromLocal8Bit(std::strerror(EACCES))),
                   5}}));
    EXPECT_TRUE(data().edited);
    EXPECT_EQ(contentOf(path), before);
}

TEST_F(MainViewModelRewrittenFileTest, TheFileIsReadBackOnlyWhenSomethingAboutItMoved) {
    // Saving over a file nobody touched reads nothing back; a file whose
    // time moved is read once and, holding the same bytes, saved over
    // without a question.
    const QString path = openAndEdit();
    QStringList readBack;
    // Installed after the document was opened, so that first read is not counted. The hook notes
    // the path and returns 0, which lets the read go ahead.
    const MelokuFileIo::Fault previous = MelokuFileIo::setReadFaultForTesting(
        [&](const QString& read) { return readBack << read, 0; });
    model.fileSave(true);  // over the file as it was opened
    data().title = QStringLiteral("again");
    data().edited = true;
    model.fileSave(true);  // over our own save
    EXPECT_TRUE(readBack.isEmpty());

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // A whole day ahead, so the time differs from the one the save left however coarsely the
        // file system stores it. The enclosing block closes the file before the next save.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(1),
                                     QFileDevice::FileModificationTime));
    }
    data().title = QStringLiteral("touched");
    data().edited = true;
    model.fileSave(true);
    MelokuFileIo::setReadFaultForTesting(previous);
    EXPECT_EQ(readBack, QStringList{path});
    EXPECT_TRUE(notices.choiceQuestions.isEmpty());
    EXPECT_EQ(titleIn(path), QStringLiteral("touched"));
}

TEST_F(MainViewModelRewrittenFileTest, OtherBytesOfTheSameSizeAndTimeAreSeen) {
    const QString path = openAndEdit();
    const QByteArray before = contentOf(path);
    const QDateTime time = QFileInfo(path).lastModified();
    QByteArray same = before;
    // Both words have six letters, so the content changes while the size stays the same.
    same.replace("opened", "OPENED");
    ASSERT_EQ(same.size(), before.size());
    rewrite(path, same);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Puts back the time noted before the rewrite. With size and time both as they were, a check
    // that looked at those two alone would miss the change.
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    model.fileSave(true);
    EXPECT_EQ(notices.choiceQuestions.size(), 1);
    EXPECT_EQ(contentOf(path), same) << "unanswered, nothing is written";
}

TEST_F(MainViewModelRewrittenFileTest, NoQuestionWhileTheFileIsAsItWasLeft) {
    // Saved twice in a row; touched without a change; removed; each time
    // nothing of another version can be lost.
    const std::function<void(const QString&)> between[] = {
        [](const QString&) {},
        [](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(1),
                                         QFileDevice::FileModificationTime));
        },
        [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); },
    };
    for (const auto& act : between) {
        const QString path = openAndEdit();
        model.fileSave(true);
        // The first save has to succeed, because it sets the state that the action in between is
        // measured against.
        ASSERT_FALSE(data().edited);
        act(path);
        data().title = QStringLiteral("again");
        data().edited = true;
        model.fileSave(true);
        EXPECT_TRUE(notices.choiceQuestions.isEmpty());
        EXPECT_FALSE(data().edited);
        // After the removal this also shows that the save created the file again.
        EXPECT_EQ(titleIn(path), QStringLiteral("again"));
    }
}

TEST_F(MainViewModelRewrittenFileTest, AVersionWrittenAfterOurOwnSaveIsSeenToo) {
    const QString path = openAndEdit();
    model.fileSave(true);
    // The version to compare with is now the one our save left, not the one first opened, and the
    // difference from it has to be noticed.
    rewrite(path, theirs);
    data().edited = true;
    model.fileSave(true);
    EXPECT_EQ(notices.choiceQuestions.size(), 1);
    EXPECT_EQ(titleIn(path), QStringLiteral("theirs"));
}

TEST_F(MainViewModelTest, CancelledSaveDialogWritesNothing) {
    data().edited = true;
    platform.files->nextSave.reset();
    model.fileSave(false);
    EXPECT_TRUE(data().edited);
    EXPECT_TRUE(notices.notices.isEmpty());
}

TEST(MainViewModelSuffix, TheSuffixRuleLooksAtTheFileName) {
    // An empty suffix counts as none, so "song." keeps its dot and becomes "song..mlk". The dot in
    // the folder music.d is not taken for a suffix, and a different suffix such as .txt is kept as
    // it is.
    const struct {
        const char* path;
        const char* saved;
    } cases[] = {
        {"/music/song", "/music/song.mlk"},     {"/music/song.", "/music/song..mlk"},
        {"/music.d/song", "/music.d/song.mlk"}, {"/music/song.mlk", "/music/song.mlk"},
        {"/music/song.txt", "/music/song.txt"}, {"song", "song.mlk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MyHomePageViewModel::withDocumentSuffix(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.saved));
}

TEST_F(MainViewModelTest, SeveralNotificationsInOneTurnGiveOneChange) {
    QSignalSpy changed(&model, &MyHomePageViewModel::changed);
    model.notifyListeners();
    model.notifyListeners();
    model.notifyListeners();
    // Nothing is emitted during the calls themselves. The three requests are gathered and
    // delivered once when the event loop next turns.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(waits::nextTurn());
    EXPECT_EQ(changed.count(), 1);
    model.notifyListeners();
    ASSERT_TRUE(waits::nextTurn());
    // The count is cumulative, so two means that a request made after a delivery is not swallowed
    // as part of the earlier one.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(MainViewModelTest, ClearingTheSelectionForgetsTheColumnButNotTheRowOrRange) {
    MelokuViewModelEdit editModel(repository);
    MelokuRectTracker box(repository, editModel, std::make_shared<MelokuScore>());
    box.markSelected(true);
    // The list holds a plain pointer to a local object, which is gone when the test ends; the
    // clearing below empties the list before that.
    data().selectedTrackerList = {&box};
    data().selectedPos = 64;
    data().selectedRow = 3;
    data().selectedRange = {0, 32};
    model.clearSelectedTracker();
    EXPECT_FALSE(data().selectedPos.has_value());
    EXPECT_TRUE(data().selectedTrackerList.isEmpty());
    // Dropping the tracker from the list is not enough: it carries its own selected flag, which
    // must be reset too.
    EXPECT_FALSE(box.selected);
    EXPECT_EQ(data().selectedRow, 3);
    EXPECT_EQ(data().selectedRange, (QList<qint64>{0, 32}));
}

}  // namespace
