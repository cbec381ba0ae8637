#pragma once
// The printed ใบแนบ leaves the return window through here: into the preview,
// from which the clerk prints it, or into a PDF file. The sheets come filled
// (AttachmentSheets); drawing them is the renderer's.
#include <functional>
#include <vector>

#include <QString>

#include "page/Layout.h"

class QWidget;

namespace mervane {

// The modal preview of the sheets, A4 landscape, with its print dialog.
// Throws mervane::Error.
void PreviewAttachment(QWidget* parent, std::vector<Page>& sheets, const QString& title);

// The sheets as one PDF file, replaced atomically. Throws mervane::Error.
void SaveAttachmentPdf(const QString& path, std::vector<Page>& sheets, const QString& title);

// Tests take the sheets here instead: `path` is empty for the preview.
using AttachmentOutputHook = std::function<void(const QString& path, std::vector<Page>& sheets)>;
void SetAttachmentOutputHook(AttachmentOutputHook hook);

} // namespace mervane
