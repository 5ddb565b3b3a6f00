#pragma once
// The writer of the document file: turns the open document into the lines of
// a ".mlk" file. It only reads the document.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class MelokuData;
class MelokuRepository;

class MelokuDocCreator {
  public:
    explicit MelokuDocCreator(MelokuRepository& repository);

    // The entries of the file in order, for the version given as its five
    // numbers (major, minor, patch, stage, build). An entry is one line,
    // except the comment and the song text, which are one entry each and hold
    // their own line breaks; the caller joins the entries with one line feed.
    QStringList melokuSave(const QList<qint64>& version) const;

    // The same for any document; melokuSave writes the repository's.
    static QStringList writeDocument(const MelokuData& data, const QList<qint64>& version);

    // A text that must stay on one line and in one field: commas become the
    // full-width comma and each line break one space, so the file reads back
    // with the same number of lines and fields.
    static QString singleLineText(const QString& text);

    MelokuRepository& repository;
};
