#pragma once
// A note handed on as Markdown: the text alone as base name + ".md", or, when attachment files
// of the note exist beside it, one ZIP holding the ".md" and those files side by side at its
// top level (so the relative picture links still resolve after unpacking).
#include <QString>

#include <vector>

#include "data/models.h"

namespace quillon {

struct SharedFile {
    QString path;
    QString mimeType; // "text/markdown" or "application/zip"
};

// The attachment files to include: live records whose file lies in the note's directory.
QStringList shareableAttachments(const Note &note, const std::vector<Attachment> &attachments);

// Writes the file to share into `directory` (created when missing; a file of the same name is
// replaced). Throws Error when a file cannot be written.
SharedFile writeMarkdownShare(const Note &note, const QString &text, const std::vector<Attachment> &attachments,
                              const QString &directory);

// The ZIP alone, whatever the attachments: the note's ".md" entry, then the files given.
void writeMarkdownZip(const QString &zipPath, const QString &entryName, const QByteArray &text,
                      const QStringList &files);

} // namespace quillon
