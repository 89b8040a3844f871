/*
 * Writes the ZIP export: the note's text becomes an entry named after the note file's base name
 * plus ".md", beside its shareable attachments.
 */
#include "cli/export_commands.h"

#include <QFileInfo>

#include "util/share_note.h"

extern "C" Q_DECL_EXPORT void quillonctl_write_zip_export(const quillon::ctl::ZipExport &request)
{
    using namespace quillon;
    writeMarkdownZip(request.zipPath, QFileInfo(request.note.filePath).completeBaseName() + QStringLiteral(".md"),
                     request.text.toUtf8(), shareableAttachments(request.note, request.attachments));
}
