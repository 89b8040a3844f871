#pragma once
// quillonctl's ZIP export: the note's Markdown with its attachment files in one ZIP, written
// by a module of its own (libquillonctl_export.so, beside the core library) that quillonctl
// opens only for it, so every other command starts without the Markdown and ZIP libraries
// (cmark-gfm, QuaZip and what QuaZip brings).
#include <QString>

#include <vector>

#include "data/models.h"

namespace quillon::ctl {

// What the ZIP holds and where it goes: the note's text as its ".md" entry (named after the
// note's file), then the note's attachment files that lie beside it.
struct ZipExport {
    Note note;
    QString text;
    std::vector<Attachment> attachments;
    QString zipPath;
};

// The module's one entry point, looked up by this name. Failures are thrown.
using WriteZipExport = void (*)(const ZipExport &);
inline constexpr char kWriteZipExportSymbol[] = "quillonctl_write_zip_export";
inline constexpr char kExportModuleFile[] = "libquillonctl_export.so";

} // namespace quillon::ctl
