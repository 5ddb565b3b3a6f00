/*
 * Reads the whole file once, in the constructor of `Reader`: from `startxref` at the end to the
 * cross-reference table, from there to the trailer, and down the page tree to one `Page` per leaf.
 * It searches text instead of parsing PDF syntax, so it relies on a plain layout: a classic table
 * in one subsection, references of generation 0 and page contents stored uncompressed. The free
 * functions at the end run outside tools and share nothing with `Reader`.
 */
#pragma once
// Just enough of a PDF reader to check what our clean copies write: the
// objects found through the cross-reference table, the page tree in order,
// each page's media box, the placement of its one image and the image's own
// size, and the information dictionary. The poppler tools (pdfinfo,
// pdftoppm) give the independent view of the same files.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace pdftest {

// Whatever is not found on the page stays zero or empty.
struct Page {
    QList<double> mediaBox;  // x0 y0 x1 y1
    // The image's transformation (a 0 0 d e f cm): width, height, left, bottom.
    double imageWidth = 0, imageHeight = 0, imageX = 0, imageY = 0;
    int imagePixelsWide = 0, imagePixelsHigh = 0;
    QByteArray imageFilter;
    int imageCount = 0;
};

class Reader {
  public:
    // `parse` gives up silently at the first thing it cannot find, so check `ok()` before using
    // the rest; `info()` may be filled even when `ok()` is false.
    explicit Reader(QByteArray bytes) : bytes_(std::move(bytes)) { parse(); }

    bool ok() const { return ok_; }
    const QList<Page>& pages() const { return pages_; }
    // The information dictionary's text, e.g. "/Author (Me) /CreationDate (D:...)".
    const QByteArray& info() const { return info_; }
    // A text entry of the information dictionary, or a null array.
    QByteArray infoText(const char* key) const {
        // Takes the text up to the first closing bracket: `/Author (Me)` gives `Me`. Latin-1 maps
        // each byte to one character and back, so no byte is changed on the way through `QString`.
        const QRegularExpression re(QStringLiteral("/%1\\s*\\(([^)]*)\\)").arg(QLatin1String(key)));
        const auto m = re.match(QString::fromLatin1(info_));
        return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
    }
    bool infoHas(const char* key) const {
        // The character after the key must be a space, `(` or `<`, so a longer key with the same
        // beginning does not match and a hex string does.
        const QRegularExpression re(QStringLiteral("/%1[\\s(<]").arg(QLatin1String(key)));
        return re.match(QString::fromLatin1(info_)).hasMatch();
    }
    bool containsFont() const { return bytes_.contains("/Font"); }

  private:
    // The text of object `id` up to its stream (or to "endobj").
    QByteArray object(int id) const {
        const auto it = offsets_.find(id);
        if (it == offsets_.end()) return {};
        const qsizetype start = *it;
        qsizetype end = bytes_.indexOf("endobj", start);
        const qsizetype stream = bytes_.indexOf("stream", start);
        // The nearer of the two ends the text. An object without a stream finds the word in some
        // later object, behind its own `endobj`, and that hit must not count.
        if (stream >= 0 && (end < 0 || stream < end)) end = stream;
        return end < 0 ? QByteArray() : bytes_.mid(start, end - start);
    }
    QByteArray streamOf(int id) const {
        const auto it = offsets_.find(id);
        if (it == offsets_.end()) return {};
        qsizetype s = bytes_.indexOf("stream", *it);
        if (s < 0) return {};
        s += 6;
        // The pair has to be tried first, or only the `\r` would be skipped and the `\n` would
        // become part of the data.
        if (bytes_.mid(s, 2) == "\r\n")
            s += 2;
        else if (bytes_[s] == '\n' || bytes_[s] == '\r')
            s += 1;
        const qsizetype e = bytes_.indexOf("endstream", s);
        return e < 0 ? QByteArray() : bytes_.mid(s, e - s);
    }
    // The object number of a reference: `/Pages 3 0 R` gives 3. A missing one gives -1, for which
    // `object` finds no offset and returns empty text, so calls can be chained without a check.
    static int ref(const QByteArray& text, const char* key) {
        const QRegularExpression re(
            QStringLiteral("/%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
        const auto m = re.match(QString::fromLatin1(text));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    static QList<double> numbers(const QString& text) {
        QList<double> out;
        static const QRegularExpression num(QStringLiteral("-?\\d+(\\.\\d+)?"));
        for (auto it = num.globalMatch(text); it.hasNext();)
            out << it.next().captured(0).toDouble();
        return out;
    }
    // A dictionary entry that may be given in place or as a reference.
    QByteArray resolved(const QByteArray& text, const char* key) const {
        const int id = ref(text, key);
        if (id >= 0) return object(id);
        // Given in place, the entry is returned from its key to the end of `text`, not just to the
        // end of its own dictionary.
        const qsizetype at = text.indexOf(QByteArray("/").append(key));
        return at < 0 ? QByteArray() : text.mid(at);
    }

    void collectPages(int id, int depth) {
        // Ends the descent if the kids of a damaged tree lead back to a node above them.
        if (depth > 16) return;
        const QByteArray node = object(id);
        // Any node without this exact text, single space included, is taken for a page. Kids are
        // visited in the order listed, which puts `pages_` in page order.
        if (node.contains("/Type /Pages")) {
            const qsizetype k = node.indexOf("/Kids");
            const qsizetype open = node.indexOf('[', k);
            const qsizetype close = node.indexOf(']', open);
            if (k < 0 || open < 0 || close < 0) return;
            static const QRegularExpression kid(QStringLiteral("(\\d+)\\s+0\\s+R"));
            const QString kids = QString::fromLatin1(node.mid(open + 1, close - open - 1));
            for (auto it = kid.globalMatch(kids); it.hasNext();)
                collectPages(it.next().captured(1).toInt(), depth + 1);
            return;
        }
        Page page;
        const qsizetype mb = node.indexOf("/MediaBox");
        if (mb >= 0) {
            const qsizetype open = node.indexOf('[', mb);
            const qsizetype close = node.indexOf(']', open);
            page.mediaBox = numbers(QString::fromLatin1(node.mid(open + 1, close - open - 1)));
        }
        const QByteArray contents = streamOf(ref(node, "Contents"));
        // An image fills a unit square, so the matrix alone sets its size and place: `595 0 0 842
        // 10 20 cm` means 595 wide, 842 high, left 10, bottom 20. A rotated or skewed matrix does
        // not match.
        static const QRegularExpression cm(QStringLiteral(
            "(-?[\\d.]+)\\s+0\\s+0\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+cm"));
        const auto m = cm.match(QString::fromLatin1(contents));
        if (m.hasMatch()) {
            page.imageWidth = m.captured(1).toDouble();
            page.imageHeight = m.captured(2).toDouble();
            page.imageX = m.captured(3).toDouble();
            page.imageY = m.captured(4).toDouble();
        }
        // Counts drawing operators, so one image drawn twice counts as two.
        page.imageCount = int(contents.count(" Do"));
        const QByteArray resources = resolved(node, "Resources");
        const QByteArray xobjects = resolved(resources, "XObject");
        // The first name followed by a reference is the image: in `/XObject << /Im0 5 0 R >>` the
        // key itself is passed over, because `<<` follows it, and 5 is found.
        static const QRegularExpression xo(QStringLiteral("/\\w+\\s+(\\d+)\\s+0\\s+R"));
        const auto x = xo.match(QString::fromLatin1(xobjects));
        if (x.hasMatch()) {
            const QByteArray image = object(x.captured(1).toInt());
            static const QRegularExpression w(QStringLiteral("/Width\\s+(\\d+)"));
            static const QRegularExpression h(QStringLiteral("/Height\\s+(\\d+)"));
            // Accepts a single name or an array, of which it takes the first name.
            static const QRegularExpression f(QStringLiteral("/Filter\\s*\\[?\\s*/(\\w+)"));
            const QString text = QString::fromLatin1(image);
            page.imagePixelsWide = w.match(text).captured(1).toInt();
            page.imagePixelsHigh = h.match(text).captured(1).toInt();
            page.imageFilter = f.match(text).captured(1).toLatin1();
        }
        pages_ << page;
    }

    void parse() {
        const qsizetype startxref = bytes_.lastIndexOf("startxref");
        if (startxref < 0) return;
        // Skips the 9 letters of `startxref`. With no number there the offset becomes 0, and the
        // check for `xref` below then fails on the file's header.
        const qsizetype xref = numbers(QString::fromLatin1(bytes_.mid(startxref + 9, 24))).value(0);
        if (bytes_.mid(xref, 4) != "xref") return;
        // One subsection "0 N" and then N entries of 20 bytes.
        qsizetype at = bytes_.indexOf('\n', xref) + 1;
        const qsizetype lineEnd = bytes_.indexOf('\n', at);
        const QList<double> head = numbers(QString::fromLatin1(bytes_.mid(at, lineEnd - at)));
        if (head.size() < 2) return;
        at = lineEnd + 1;
        // An entry looks like `0000000017 00000 n`: ten digits of offset, and at index 17 an `n`
        // for an object in use. Free entries are left out of `offsets_`.
        for (int i = 0; i < int(head[1]); ++i, at += 20) {
            const QByteArray entry = bytes_.mid(at, 20);
            if (entry.size() < 18) return;
            if (entry[17] == 'n') offsets_[int(head[0]) + i] = entry.left(10).toLongLong();
        }
        const QByteArray trailer = bytes_.mid(bytes_.indexOf("trailer", xref));
        const int root = ref(trailer, "Root");
        const int infoId = ref(trailer, "Info");
        if (infoId >= 0) info_ = object(infoId);
        const int pagesRoot = ref(object(root), "Pages");
        if (pagesRoot < 0) return;
        collectPages(pagesRoot, 0);
        ok_ = true;
    }

    QByteArray bytes_;
    QMap<int, qsizetype> offsets_;
    QList<Page> pages_;
    QByteArray info_;
    bool ok_ = false;
};

// Runs a poppler tool; its standard output, or nothing when it failed.
inline std::optional<QByteArray> runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // Waits without a time limit; a program that cannot be started ends here.
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1)) return std::nullopt;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput();
}

// pdfinfo's "Key: value" lines.
inline QMap<QString, QString> pdfInfo(const QString& path, int firstPage = 0, int lastPage = 0) {
    QStringList args;
    // Pages count from 1, so 0 means no range; a caller giving `firstPage` must give `lastPage`
    // too.
    if (firstPage > 0)
        args << QStringLiteral("-f") << QString::number(firstPage) << QStringLiteral("-l")
             << QString::number(lastPage);
    args << path;
    QMap<QString, QString> out;
    const QString text =
        QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), args).value_or(QByteArray()));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Splits at the first colon only, so a time such as `10:15` in the value stays whole. If
        // the tool failed, the text is empty and so is the map.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) out[line.left(colon).trimmed()] = line.mid(colon + 1).trimmed();
    }
    return out;
}

}  // namespace pdftest
