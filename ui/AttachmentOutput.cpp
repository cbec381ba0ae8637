#include "ui/AttachmentOutput.h"

#include "model/Error.h"

namespace mervane {

namespace {

AttachmentOutputHook& hookSlot()
{
    static AttachmentOutputHook hook;
    return hook;
}

// Where the renderer's drawing of the ใบแนบ comes in; until it does, the
// clerk is told so, and nothing is written.
[[noreturn]] void notDrawnYet() { throw Error("โปรแกรมรุ่นนี้ยังวาดใบแนบไม่ได้ ใช้แฟ้มข้อความยื่นแบบแทน"); }

} // namespace

void PreviewAttachment(QWidget* parent, std::vector<Page>& sheets)
{
    if (const AttachmentOutputHook& hook = hookSlot()) {
        hook({}, sheets);
        return;
    }
    static_cast<void>(parent);
    notDrawnYet();
}

void SaveAttachmentPdf(const QString& path, std::vector<Page>& sheets)
{
    if (const AttachmentOutputHook& hook = hookSlot()) {
        hook(path, sheets);
        return;
    }
    notDrawnYet();
}

void SetAttachmentOutputHook(AttachmentOutputHook hook) { hookSlot() = std::move(hook); }

} // namespace mervane
