#pragma once
// How the rendered note finds the files its image links name. Attachments lie beside the
// note's file and are linked by their percent-encoded file name; a link typed with spaces is
// encoded before parsing, so "![](my shot.png)" and "![](my%20shot.png)" show the same file.
#include <QString>
#include <QUrl>

#include <optional>

namespace quillon::noteMarkdown {

// Extensions, lower-cased, with the dot.
bool isRasterImage(const QString &extension); // .png .jpg .jpeg .gif .webp .bmp .heic
bool isVideo(const QString &extension);       // .mp4 .mov .m4v .avi .mkv .webm

// Percent-encodes everything but ASCII letters, digits and ! # $ & ' ( ) * + , - . / : ; = ?
// @ _ ~ (UTF-8 bytes; a space becomes "%20").
QString encodeFullUri(const QString &text);

// Every image link whose target holds a space (and no ")" or line break) gets its target
// trimmed and encoded; everything else is left as it is, and so is a target already written
// in angle brackets.
QString normalize(const QString &markdown);

struct ImageTarget {
    enum class Kind {
        network, // http(s) address: url
        refused, // another scheme: never requested; name is the address
        svg,     // path
        raster,  // path
        video,   // path
        file,    // any other local file: path
    };
    Kind kind;
    QUrl url;
    QString path;
    QString name; // what a tile shows: the base name, or the address of a network image
};

// An image element's target (cut at its first "#"), resolved against the note's directory;
// none when it is not a URI. An absolute path stays as it is.
std::optional<ImageTarget> resolveImageTarget(const QString &target, const QString &baseDir);

} // namespace quillon::noteMarkdown
