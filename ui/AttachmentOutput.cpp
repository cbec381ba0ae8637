#include "ui/AttachmentOutput.h"

#include "model/Error.h"
#include "render/PageOutput.h"
#include "ui/ErrorBox.h"
#include "ui/PrintPreview.h"

namespace mervane {

namespace {

AttachmentOutputHook& hookSlot()
{
    static AttachmentOutputHook hook;
    return hook;
}

} // namespace

void PreviewAttachment(QWidget* parent, std::vector<Page>& sheets, const QString& title)
{
    if (const AttachmentOutputHook& hook = hookSlot()) {
        hook({}, sheets);
        return;
    }
    // A printer that fails is reported while the preview is still open, over
    // it, so that the clerk can pick another.
    PreviewSheets(parent, sheets, title, [parent](const QString& message) { ShowErrorBox(parent, message); });
}

void SaveAttachmentPdf(const QString& path, std::vector<Page>& sheets, const QString& title)
{
    if (const AttachmentOutputHook& hook = hookSlot()) {
        hook(path, sheets);
        return;
    }
    SaveSheetsPdf(path, sheets, title);
}

void SetAttachmentOutputHook(AttachmentOutputHook hook) { hookSlot() = std::move(hook); }

} // namespace mervane
