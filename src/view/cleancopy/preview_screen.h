#pragma once
// The print preview of a clean copy: it builds the document when it opens,
// shows its pages, and offers to save it as PDF or PNG files or to print
// it. The pages are rasterised from their page images only while they are
// on screen or near it, so a long copy costs little memory.

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class MyHomePageViewModel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// One page of the preview, drawn at the width it is given.
class PreviewPage : public QWidget {
    Q_OBJECT
  public:
    PreviewPage(QByteArray png, QSize imageSize, QWidget* parent = nullptr);
    // Sets the width; the height follows the page's shape.
    void setPageWidth(int width);
    bool isRasterised() const { return !picture_.isNull(); }
    void rasterise();
    void drop() { picture_ = QPixmap(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QByteArray png_;
    QSize imageSize_;
    QPixmap picture_;
};

// The turning progress indicator shown while the pages are being made.
class PreviewSpinner : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {48, 48}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int angle_ = 0;
};

class PreviewScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxPageWidth = 800;

    PreviewScreen(MyHomePageViewModel& viewModel, QList<int> parts, int layoutKind,
                  QWidget* parent = nullptr);

    const QList<int>& parts() const { return parts_; }
    int layoutKind() const { return layoutKind_; }
    // The finished PDF document; empty while building.
    const QByteArray& document() const { return document_; }
    bool isReady() const { return !document_.isEmpty(); }

    QPushButton* pdfButton() const { return pdf_; }
    QPushButton* pngButton() const { return png_; }
    QPushButton* printButton() const { return print_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* spinner() const { return spinner_; }
    QList<PreviewPage*> pageViews() const { return pageViews_; }

  signals:
    // The document has been stored and the pages are shown.
    void ready();
    // The document could not be built; a notice has said so.
    void failed();

  private:
    void generateDoc();
    void showPages(QList<QByteArray> pages);
    // Rasterises the pages on screen and near it, drops the far ones.
    void refreshPages();
    void scheduleRefresh();
    void printDocument();

    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<MyHomePageViewModel> viewModel_;
    QList<int> parts_;
    int layoutKind_;
    QByteArray document_;
    QList<QByteArray> pages_;

    QStackedLayout* area_ = nullptr;
    QWidget* spinner_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* pageList_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    QList<PreviewPage*> pageViews_;
    QPushButton* pdf_ = nullptr;
    QPushButton* png_ = nullptr;
    QPushButton* print_ = nullptr;
    bool refreshPending_ = false;
};
