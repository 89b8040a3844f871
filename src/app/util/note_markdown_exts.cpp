/*
 * Sorts file extensions into raster images and videos, percent-encodes image targets that hold
 * spaces so the Markdown parser accepts them, and resolves one image element's target to a web
 * address, a refused scheme or a local file of some kind. normalize runs over the whole note's
 * text before parsing and relies on encodeFullUri. resolveImageTarget runs once per image element
 * and relies on isRasterImage and isVideo, which expect the extension lower-cased and with its
 * dot.
 */
#include "util/note_markdown_exts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quillon::noteMarkdown {

bool isRasterImage(const QString &ext)
{
    static const QStringList set{QStringLiteral(".png"),  QStringLiteral(".jpg"),  QStringLiteral(".jpeg"),
                                 QStringLiteral(".gif"),  QStringLiteral(".webp"), QStringLiteral(".bmp"),
                                 QStringLiteral(".heic")};
    return set.contains(ext);
}

bool isVideo(const QString &ext)
{
    static const QStringList set{QStringLiteral(".mp4"), QStringLiteral(".mov"), QStringLiteral(".m4v"),
                                 QStringLiteral(".avi"), QStringLiteral(".mkv"), QStringLiteral(".webm")};
    return set.contains(ext);
}

QString encodeFullUri(const QString &text)
{
    static const QByteArray kept = "!#$&'()*+,-./:;=?@_~";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        // The byte is tested unsigned, so UTF-8 lead and continuation bytes (0x80 and up) are
        // never taken for ASCII and are always encoded: "é" becomes "%C3%A9" and a space becomes
        // "%20".
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kept.contains(c))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString normalize(const QString &markdown)
{
    // Group 1 is "![alt](", group 2 a target holding at least one space and no ")" or line feed,
    // group 3 the closing ")".
    static const QRegularExpression imgWithSpaces(QStringLiteral("(!\\[[^\\]]*\\]\\()([^)\\n]* [^)\\n]*)(\\))"));
    QString out;
    qsizetype last = 0;
    for (auto it = imgWithSpaces.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Trimmed before encoding, so outer spaces are dropped instead of becoming "%20": "![](
        // my shot.png )" turns into "![](my%20shot.png)".
        const QString target = m.captured(2).trimmed();
        // "<my shot.png>" is Markdown's own way to write such a target: it parses as it is.
        if (target.startsWith(QLatin1Char('<')) && target.endsWith(QLatin1Char('>')))
            continue;
        // A skipped match leaves `last` where it was, so its text goes over unchanged with the
        // next copied stretch.
        out += QStringView(markdown).mid(last, m.capturedStart(0) - last);
        out += m.captured(1) + encodeFullUri(target) + m.captured(3);
        last = m.capturedEnd(0);
    }
    // No target was rewritten, so the input is returned as it is.
    if (last == 0)
        return markdown;
    out += QStringView(markdown).mid(last);
    return out;
}

std::optional<ImageTarget> resolveImageTarget(const QString &target, const QString &baseDir)
{
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    const QUrl url(hash < 0 ? target : target.left(hash), QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (!scheme.isEmpty() && scheme != QLatin1String("file")) {
        // Only web addresses are fetched; any other scheme would let a note reach places the
        // user never pointed at.
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        return ImageTarget{web ? ImageTarget::Kind::network : ImageTarget::Kind::refused, url, {}, url.toString()};
    }
    // Without a scheme the path is fully decoded, so "my%20shot.png" names the file "my shot.png"
    // on disk.
    QString path = scheme.isEmpty() ? url.path(QUrl::FullyDecoded) : url.toLocalFile();
    // Only a schemeless relative path is joined to baseDir; a file: URL keeps the path it converts
    // to.
    if (scheme.isEmpty() && !QDir::isAbsolutePath(path))
        path = QDir(baseDir).filePath(path);
    const QFileInfo info(path);
    // suffix() is the text after the last dot, so "Trip.PNG" gives ".png" and a name without a dot
    // gives an empty extension that matches no kind.
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix().toLower();
    // Starts as a plain file; the checks below narrow the kind by extension.
    ImageTarget t{ImageTarget::Kind::file, {}, path, info.fileName()};
    if (ext == QLatin1String(".svg"))
        t.kind = ImageTarget::Kind::svg;
    else if (isRasterImage(ext))
        t.kind = ImageTarget::Kind::raster;
    else if (isVideo(ext))
        t.kind = ImageTarget::Kind::video;
    return t;
}

} // namespace quillon::noteMarkdown
