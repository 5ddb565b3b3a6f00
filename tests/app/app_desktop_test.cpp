/*
 * Checks the desktop side of the application against Qt itself: the folder and filter a file
 * dialog gets, the link from the open document to the file service, the loading of Qt's own
 * translations, and a window manager that outlives its window. The folder and filter tests call
 * plain functions with prepared input. The document test builds the real root view over the fake
 * platform, while the last two work on Qt's translators and a real QMainWindow.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app/app.h"
#include "model/repository/meloku_repository.h"
#include "platform/platform.h"
#include "platform/platform_qt.h"
#include "support/fake_platform.h"
#include "support/waits.h"
#include "view/main/my_home_page.h"

namespace {

struct StartFolderCase {
    const char* name;
    bool document, lastUsed, documents;
    const char* expected;  // "document", "last", "documents" or "home"
};

// The folders are real ones in a temporary directory, because the function passes over folders
// that do not exist. The document file itself is never created: its folder alone is enough for the
// answer.
TEST(FileDialogStartFolder, DocumentThenLastUsedThenDocumentsThenHome) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* sub : {"doc", "last", "documents", "home"}) ASSERT_TRUE(dir.mkdir(sub));
    const QString docFolder = dir.filePath("doc");
    const QString docPath = docFolder + "/曲.mlk";
    const QString last = dir.filePath("last");
    const QString documents = dir.filePath("documents");
    const QString home = dir.filePath("home");
    const QString gone = dir.filePath("gone");  // a folder that does not exist

    // Each row takes away the candidate that won the row before, so each step of the order is seen
    // to decide once.
    const StartFolderCase cases[] = {
        {"saved document", true, true, true, "document"},
        {"unsaved, folder used earlier", false, true, true, "last"},
        {"nothing used yet", false, false, true, "documents"},
        {"no documents folder", false, false, false, "home"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString got = platform::fileDialogStartFolder(
            c.document ? docPath : QString(), c.lastUsed ? last : QString(),
            c.documents ? documents : QString(), home);
        // The expected name is made a QString first, since == on two const char pointers would
        // compare addresses and not text.
        const QString want = QString::fromLatin1(c.expected) == "document"    ? docFolder
                             : QString::fromLatin1(c.expected) == "last"      ? last
                             : QString::fromLatin1(c.expected) == "documents" ? documents
                                                                              : home;
        EXPECT_EQ(got, want);
    }
    // A folder that has gone since is passed over, never offered.
    EXPECT_EQ(platform::fileDialogStartFolder(gone + "/a.mlk", gone, documents, home), documents);
    // The working directory is never the answer.
    EXPECT_NE(platform::fileDialogStartFolder({}, {}, {}, home), QDir::currentPath());
}

// An extension without a description, such as txt, falls back to its bare pattern, and an empty
// list gives an empty filter.
TEST(FileDialogFilter, EachKindOfFileCarriesItsDescriptionAndEveryPattern) {
    const struct {
        QStringList extensions;
        const char* filter;
    } cases[] = {
        {{"mlk"}, "Kanzora 楽譜 (*.mlk)"},
        {{"mid"}, "MIDI ファイル (*.mid)"},
        // Import opens all three kinds of MusicXML file; export writes one.
        {{"musicxml", "mxl", "xml"}, "MusicXML (*.musicxml *.mxl *.xml)"},
        {{"musicxml"}, "MusicXML (*.musicxml)"},
        {{"png"}, "PNG 画像 (*.png)"},
        {{"pdf"}, "PDF (*.pdf)"},
        {{"txt"}, "*.txt"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::fileDialogFilter(c.extensions), QString::fromUtf8(c.filter))
            << c.extensions.join(',').toStdString();
}

// The platform is declared before the root widget, so it is destroyed after it and the views never
// outlive it.
TEST(FileDialogStartFolder, DialogsFollowTheOpenDocument) {
    fake::Platform platform;
    auto root = std::make_unique<QWidget>();
    app::createRootView(root.get());
    MyHomePage* page = nullptr;
    // The condition also stores the page it finds, so the wait both waits for the page and fetches
    // it. The assertion ends the test before a null page could be used below.
    ASSERT_TRUE(
        waits::until([&] { return bool((page = root->findChild<MyHomePage*>()) != nullptr); }));
    EXPECT_TRUE(platform.files->documentPath().isEmpty());
    // The path is written straight into the document's data with no signal sent, so the next check
    // passes only if documentPath() looks at the data when asked.
    page->repository().getData().filePath = QStringLiteral("/曲/さくら.mlk");
    EXPECT_EQ(platform.files->documentPath(), QStringLiteral("/曲/さくら.mlk"));
}

TEST(QtTranslations, JapaneseStandardTextsWhenTheFileExistsAndOnlyAConsoleLineOtherwise) {
    QTemporaryDir empty;
    // The empty temporary folder holds no translation file, so the call must report failure and
    // still return normally.
    EXPECT_FALSE(app::installQtTranslations(empty.path()));

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Not every Qt installation brings its translations, so the rest is skipped where the file is
    // absent.
    if (!QFile::exists(folder + "/qtbase_ja.qm")) GTEST_SKIP() << "qtbase_ja.qm not installed";
    ASSERT_TRUE(app::installQtTranslations(folder));
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    // translate() hands back the source text when it finds no translation, so any other text shows
    // that the file is in use. The Japanese wording itself is not fixed here.
    EXPECT_NE(cancel, QStringLiteral("Cancel"));
    // A second installation replaces the first instead of stacking copies.
    EXPECT_TRUE(app::installQtTranslations(folder));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
}

// The window manager watches its window's events; a window closed and
// destroyed under it is simply gone afterwards.
TEST(QtWindowManagerLifetime, AWindowDestroyedUnderTheManagerIsLeftAlone) {
    // The test owns the window and the manager gets only a raw pointer, so the window can be
    // destroyed first.
    auto window = std::make_unique<QMainWindow>();
    platform::QtWindowManager manager(window.get());
    manager.setTitle(QStringLiteral("曲 - Kanzora"));
    window->show();
    // Lets the events of showing the window be delivered before it is destroyed.
    ASSERT_TRUE(waits::nextTurn());
    window.reset();  // hides and destroys it while the manager still watches
    // With the window gone, setting a title must neither crash nor be remembered: the title read
    // back is empty, neither the old nor the new one.
    manager.setTitle(QStringLiteral("other"));
    EXPECT_TRUE(manager.title().isEmpty());
}

}  // namespace
