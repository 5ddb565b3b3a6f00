#pragma once
// Clean-copy pages as a PDF file: every page is one A4 sheet that shows a
// page image and nothing else. The document carries the author "Me", its
// creation moment in UTC and our producer line, but no title and no fonts.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <memory>

// One PDF document under construction. A fresh one is made for every PDF
// file and every print preview, so each has its own creation date.
class MelokuPdfDocument {
  public:
    // `createdUtc` is stamped into the information entries; any time zone is
    // turned into UTC.
    explicit MelokuPdfDocument(const QDateTime& createdUtc = QDateTime::currentDateTimeUtc());
    ~MelokuPdfDocument();
    MelokuPdfDocument(const MelokuPdfDocument&) = delete;
    MelokuPdfDocument& operator=(const MelokuPdfDocument&) = delete;

    // False when the library could not even start a document; then every
    // page added fails.
    bool isValid() const;
    int pageCount() const { return pageCount_; }
    QDateTime created() const { return created_; }
    // The creation date as it stands in the file: "D:YYYYMMDDHHmmSSZ".
    QString creationDateText() const;

    // The finished file; empty when it cannot be written.
    QByteArray bytes() const;

    // The creation date as the file writes it.
    static QString pdfDate(const QDateTime& moment);

  private:
    friend class MelokuPdfCreator;
    struct Library;
    std::unique_ptr<Library> lib_;
    QDateTime created_;
    int pageCount_ = 0;
};

// Appends page images to a document, in A4 portrait, or A4 landscape for the
// sanshin's layout kind.
class MelokuPdfCreator {
  public:
    static constexpr int kLandscapeLayoutKind = 6;
    static constexpr double kA4Short = 595.2756;  // pt, 210 mm
    static constexpr double kA4Long = 841.8898;   // pt, 297 mm
    static constexpr double kMargin = 28.3465;    // pt, 1 cm on every side

    MelokuPdfCreator(MelokuPdfDocument& document, int layoutKind);

    // Adds one page showing `png`, scaled to fit inside the margins with its
    // aspect kept and centred there. False when the image cannot be decoded
    // (nothing is added then) or the page cannot be laid out.
    bool add(const QByteArray& png);
    // The same for a page image already decoded (any format; transparent
    // parts are paper).
    bool add(const QImage& pageImage);
    MelokuPdfDocument& get() { return document_; }

    int layoutKind() const { return layoutKind_; }

    // Where an image of `imageWidth` x `imageHeight` px goes on the page, in
    // PDF points from the bottom left corner.
    struct Placement {
        double pageWidth, pageHeight;
        double x, y, width, height;
    };
    static Placement place(int layoutKind, int imageWidth, int imageHeight);

  private:
    MelokuPdfDocument& document_;
    int layoutKind_;
};
