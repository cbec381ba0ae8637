/*
 * Gives Qt's own preview, print, page setup, file and message box dialogs Thai texts. A fixed
 * table of context, source text and Thai text is turned once into a hash keyed by context and
 * source together. ThaiQtTranslator looks each request up there and answers an empty string when
 * it has nothing, which Qt takes as no translation. InstallQtTranslation puts one such translator
 * on the application, only for a Thai locale and only once the application object exists.
 */
#include "ui/ThaiTranslation.h"

#include <QCoreApplication>
#include <QHash>

namespace mervane {

namespace {

// One row of the table. All three fields are string literals, so the pointers stay valid for the
// whole run.
struct Entry {
    // The Qt class name that Qt passes as the translation context for its own texts.
    const char* context;
    const char* source;
    // UTF-8 bytes, decoded once when the hash is built.
    const char* thai;
};

// Contexts and source texts are Qt 6's own, as its dialogs ask for them.
// Mnemonics keep their Latin letter in brackets, the way Thai Windows shows
// them, so that Alt and the same key still work on a Thai keyboard layout.
constexpr Entry kEntries[] = {
    // The preview window and its toolbar.
    {"QPrintPreviewDialog", "Print Preview", "ตัวอย่างก่อนพิมพ์"},
    {"QPrintPreviewDialog", "Next page", "หน้าถัดไป"},
    {"QPrintPreviewDialog", "Previous page", "หน้าก่อนหน้า"},
    {"QPrintPreviewDialog", "First page", "หน้าแรก"},
    {"QPrintPreviewDialog", "Last page", "หน้าสุดท้าย"},
    {"QPrintPreviewDialog", "Fit width", "พอดีความกว้าง"},
    {"QPrintPreviewDialog", "Fit page", "พอดีหน้า"},
    {"QPrintPreviewDialog", "Zoom in", "ขยาย"},
    {"QPrintPreviewDialog", "Zoom out", "ย่อ"},
    {"QPrintPreviewDialog", "Portrait", "แนวตั้ง"},
    {"QPrintPreviewDialog", "Landscape", "แนวนอน"},
    {"QPrintPreviewDialog", "Show single page", "แสดงทีละหน้า"},
    {"QPrintPreviewDialog", "Show facing pages", "แสดงหน้าคู่"},
    {"QPrintPreviewDialog", "Show overview of all pages", "แสดงภาพรวมทุกหน้า"},
    {"QPrintPreviewDialog", "Print", "พิมพ์"},
    {"QPrintPreviewDialog", "Page setup", "ตั้งค่าหน้ากระดาษ"},
    {"QPrintPreviewDialog", "Page Setup", "ตั้งค่าหน้ากระดาษ"},
    {"QPrintPreviewDialog", "Close", "ปิด"},

    // The print dialog.
    {"QPrintDialog", "Print", "พิมพ์"},
    {"QPrintDialog", "&Print", "พิมพ์ (&P)"},
    {"QPrintDialog", "&Options >>", "ตัวเลือก (&O) >>"},
    {"QPrintDialog", "&Options <<", "ตัวเลือก (&O) <<"},
    {"QPrintDialog", "Print to File (PDF)", "พิมพ์ลงไฟล์ (PDF)"},
    {"QPrintDialog", "All Pages", "ทุกหน้า"},
    {"QPrintDialog", "Odd Pages", "หน้าคี่"},
    {"QPrintDialog", "Even Pages", "หน้าคู่"},
    {"QPrintDialog", "Local file", "ไฟล์ในเครื่อง"},
    {"QPrintDialog", "Write PDF file", "เขียนไฟล์ PDF"},
    {"QPrintWidget", "Printer", "เครื่องพิมพ์"},
    {"QPrintWidget", "&Name:", "ชื่อ (&N):"},
    {"QPrintWidget", "P&roperties", "คุณสมบัติ (&R)"},
    {"QPrintWidget", "Location:", "ที่ตั้ง:"},
    {"QPrintWidget", "Preview", "ตัวอย่าง"},
    {"QPrintWidget", "Type:", "ชนิด:"},
    {"QPrintWidget", "Output &file:", "ไฟล์ผลลัพธ์ (&F):"},
    {"QPrintSettingsOutput", "Print range", "ช่วงที่จะพิมพ์"},
    {"QPrintSettingsOutput", "Print all", "พิมพ์ทั้งหมด"},
    {"QPrintSettingsOutput", "Pages from", "หน้าตั้งแต่"},
    {"QPrintSettingsOutput", "to", "ถึง"},
    {"QPrintSettingsOutput", "Pages", "หน้า"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "ระบุหน้าหรือช่วงหน้าคั่นด้วยจุลภาค ช่วงหน้าเขียนเป็นตัวเลขสองตัวคั่นด้วยขีด เช่น 3,5-7,9 พิมพ์หน้า 3, 5, 6, 7 และ "
     "9"},
    {"QPrintSettingsOutput", "Current Page", "หน้าปัจจุบัน"},
    {"QPrintSettingsOutput", "Selection", "ส่วนที่เลือก"},
    {"QPrintSettingsOutput", "Page Set:", "ชุดหน้า:"},
    {"QPrintSettingsOutput", "Output Settings", "การตั้งค่าผลลัพธ์"},
    {"QPrintSettingsOutput", "Copies:", "จำนวนสำเนา:"},
    {"QPrintSettingsOutput", "Collate", "เรียงชุด"},
    {"QPrintSettingsOutput", "Reverse", "เรียงกลับ"},
    {"QPrintSettingsOutput", "Copies", "สำเนา"},
    {"QPrintSettingsOutput", "Color Mode", "โหมดสี"},
    {"QPrintSettingsOutput", "Color", "สี"},
    {"QPrintSettingsOutput", "Grayscale", "ระดับสีเทา"},
    {"QPrintSettingsOutput", "Double Sided Printing", "พิมพ์สองหน้า"},
    {"QPrintSettingsOutput", "Off", "ปิด"},
    {"QPrintSettingsOutput", "Long side binding", "เย็บด้านยาว"},
    {"QPrintSettingsOutput", "Short side binding", "เย็บด้านสั้น"},
    {"QPrintSettingsOutput", "Options", "ตัวเลือก"},

    // Page setup, from the preview or the print dialog's properties.
    {"QPageSetupWidget", "Paper", "กระดาษ"},
    {"QPageSetupWidget", "Page size:", "ขนาดกระดาษ:"},
    {"QPageSetupWidget", "Width:", "ความกว้าง:"},
    {"QPageSetupWidget", "Height:", "ความสูง:"},
    {"QPageSetupWidget", "Paper source:", "ถาดกระดาษ:"},
    {"QPageSetupWidget", "Orientation", "การวางแนว"},
    {"QPageSetupWidget", "Portrait", "แนวตั้ง"},
    {"QPageSetupWidget", "Landscape", "แนวนอน"},
    {"QPageSetupWidget", "Reverse landscape", "แนวนอนกลับด้าน"},
    {"QPageSetupWidget", "Reverse portrait", "แนวตั้งกลับด้าน"},
    {"QPageSetupWidget", "Margins", "ระยะขอบ"},
    {"QPageSetupWidget", "top margin", "ระยะขอบบน"},
    {"QPageSetupWidget", "left margin", "ระยะขอบซ้าย"},
    {"QPageSetupWidget", "right margin", "ระยะขอบขวา"},
    {"QPageSetupWidget", "bottom margin", "ระยะขอบล่าง"},
    {"QPageSetupWidget", "Page Layout", "การจัดหน้า"},
    {"QPageSetupWidget", "Page order:", "ลำดับหน้า:"},
    {"QPageSetupWidget", "Pages per sheet:", "จำนวนหน้าต่อแผ่น:"},
    {"QPageSetupWidget", "Millimeters (mm)", "มิลลิเมตร (mm)"},
    {"QPageSetupWidget", "Inches (in)", "นิ้ว (in)"},
    {"QPageSetupWidget", "Points (pt)", "พอยต์ (pt)"},
    {"QPageSetupWidget", "Custom", "กำหนดเอง"},

    // The file dialog of the PDF copy.
    {"QFileDialog", "Save As", "บันทึกเป็น"},
    {"QFileDialog", "Look in:", "ค้นหาใน:"},
    {"QFileDialog", "Back", "ย้อนกลับ"},
    {"QFileDialog", "Go back", "ย้อนกลับ"},
    {"QFileDialog", "Forward", "ไปข้างหน้า"},
    {"QFileDialog", "Go forward", "ไปข้างหน้า"},
    {"QFileDialog", "Parent Directory", "โฟลเดอร์ระดับบน"},
    {"QFileDialog", "Go to the parent directory", "ไปยังโฟลเดอร์ระดับบน"},
    {"QFileDialog", "Create New Folder", "สร้างโฟลเดอร์ใหม่"},
    {"QFileDialog", "Create a New Folder", "สร้างโฟลเดอร์ใหม่"},
    {"QFileDialog", "List View", "มุมมองรายการ"},
    {"QFileDialog", "Change to list view mode", "เปลี่ยนเป็นมุมมองรายการ"},
    {"QFileDialog", "Detail View", "มุมมองรายละเอียด"},
    {"QFileDialog", "Change to detail view mode", "เปลี่ยนเป็นมุมมองรายละเอียด"},
    {"QFileDialog", "Sidebar", "แถบด้านข้าง"},
    {"QFileDialog", "List of places and bookmarks", "รายการตำแหน่งและที่คั่นหน้า"},
    {"QFileDialog", "Files", "ไฟล์"},
    {"QFileDialog", "Files of type:", "ชนิดไฟล์:"},
    {"QFileDialog", "File &name:", "ชื่อไฟล์ (&N):"},
    {"QFileDialog", "&Open", "เปิด (&O)"},
    {"QFileDialog", "&Save", "บันทึก (&S)"},
    {"QFileDialog", "All Files (*)", "ทุกไฟล์ (*)"},
    {"QFileDialog", "&Rename", "เปลี่ยนชื่อ (&R)"},
    {"QFileDialog", "&Delete", "ลบ (&D)"},
    {"QFileDialog", "Show &hidden files", "แสดงไฟล์ที่ซ่อน (&H)"},
    {"QFileDialog", "&New Folder", "โฟลเดอร์ใหม่ (&N)"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "มีไฟล์ %1 อยู่แล้ว\nต้องการแทนที่หรือไม่"},
    {"QFileSystemModel", "Name", "ชื่อ"},
    {"QFileSystemModel", "Size", "ขนาด"},
    {"QFileSystemModel", "Type", "ชนิด"},
    {"QFileSystemModel", "Date Modified", "วันที่แก้ไข"},
    {"QFileSystemModel", "Computer", "คอมพิวเตอร์"},

    // Standard buttons of message boxes and dialogs.
    {"QPlatformTheme", "OK", "ตกลง"},
    {"QPlatformTheme", "Cancel", "ยกเลิก"},
    {"QPlatformTheme", "Save", "บันทึก"},
    {"QPlatformTheme", "Open", "เปิด"},
    {"QPlatformTheme", "Close", "ปิด"},
    {"QPlatformTheme", "Apply", "นำไปใช้"},
    {"QPlatformTheme", "&Yes", "ใช่ (&Y)"},
    {"QPlatformTheme", "&No", "ไม่ใช่ (&N)"},
};

// Joins context and source with a separator byte, so that pairs whose texts run together alike,
// such as "AB" with "C" and "A" with "BC", give different keys. Inserts and lookups must both
// build keys this way or nothing will match.
QByteArray keyOf(const char* context, const char* source) { return QByteArray(context) + '\x04' + source; }

// The hash is built on the first call, which is the first text Qt asks for, and kept for the rest
// of the run. A function-local static is initialised only once, even when two threads ask at the
// same moment.
const QHash<QByteArray, QString>& table()
{
    static const QHash<QByteArray, QString> entries = [] {
        QHash<QByteArray, QString> h;
        // QHash::insert replaces an earlier value under the same key, so a pair listed twice would
        // keep its later row. Keys are case sensitive, so "Page setup" and "Page Setup" stay two
        // entries.
        for (const Entry& e : kEntries)
            h.insert(keyOf(e.context, e.source), QString::fromUtf8(e.thai));
        return h;
    }();
    return entries;
}

} // namespace

// The disambiguation and plural count are ignored. A text gets the same Thai whatever comment or
// number Qt passes with it.
QString ThaiQtTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    // A null context or source has no key to build, and the empty answer leaves that text to the
    // other translators or to Qt's English.
    if (!context || !sourceText)
        return {};
    // QHash::value returns an empty QString for a key not in the table, so any text not listed
    // keeps Qt's English.
    return table().value(keyOf(context, sourceText));
}

// Returns whether a translator was put on the application. For any locale other than Thai, or
// before the application exists, nothing changes and false comes back.
bool InstallQtTranslation(const QLocale& locale)
{
    // The application object must come first: it becomes the translator's parent, which deletes
    // the translator along with it, and installTranslator has nothing to install into without it.
    if (locale.language() != QLocale::Thai || !QCoreApplication::instance())
        return false;
    // Qt asks installed translators newest first, so a translator installed after this one is
    // asked before it for the same text.
    return QCoreApplication::installTranslator(new ThaiQtTranslator(QCoreApplication::instance()));
}

} // namespace mervane
