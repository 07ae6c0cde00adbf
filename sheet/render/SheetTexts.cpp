/*
 * Holds the user-visible texts in English and Simplified Chinese and picks one by language and id.
 * languageForLocale turns a numeric locale into one of the two languages, and text() searches the
 * table for the id and decodes the string of that language. The table is constant, so lookups
 * share no changing state.
 */
#include "SheetTexts.h"

namespace zksheet::render {

namespace {
constexpr int kLocaleChinesePrc = 2052;

// One text in both languages. The pointers refer to string literals, so nothing here is owned or
// freed.
struct Entry
{
    Text id;
    const char* english;
    const char* chinese; // UTF-8
};

// Placeholders such as %1 are returned as they stand for the caller to fill, so both languages of
// an entry must use the same ones. An ampersand marks the shortcut letter; the Chinese texts add
// that letter in brackets.
constexpr Entry kTexts[] = {
    {Text::NoticeUnreadable,
     "This table cannot be shown: the data is not a readable sheet document.",
     "无法显示此表格：数据不是可读的表格文档。"},
    {Text::NoticeCopyRefused, "Copying is not allowed in this table.", "此表格不允许复制。"},
    {Text::NoticeCutRefused, "Cutting is not allowed in this table.", "此表格不允许剪切。"},
    {Text::NoticePasteRefused, "Pasting is not allowed in this table.", "此表格不允许粘贴。"},
    {Text::NoticeExtendRefused, "Filling is not allowed in this table.", "此表格不允许填充。"},
    {Text::NoticeReadOnly, "This table is read-only.", "此表格为只读。"},
    {Text::NoticePrintedToPdf, "Printed to %1", "已打印到 %1"},
    {Text::NoticePrintFailed, "Printing failed: %1", "打印失败：%1"},
    {Text::NoticeNothingToPrint, "This sheet has nothing to print.", "此工作表没有可打印的内容。"},
    {Text::NoticeNotPrinted, "Not printed: the table has %1 pages.",
     "没有打印：这个表格有 %1 页。"},
    {Text::PagesOverLimitTitle, "Print", "打印"},
    {Text::PagesOverLimit,
     "This table prints %1 pages, more than the limit of %2 pages. Print all of them?",
     "这个表格要打印 %1 页，超过了 %2 页的上限。仍然全部打印吗？"},
    {Text::MenuCopy, "&Copy", "复制(&C)"},
    {Text::MenuSelectAll, "Select &All", "全选(&A)"},
    {Text::MenuSheets, "&Sheets", "工作表(&S)"},
    {Text::MenuFirstSheet, "&First Sheet", "第一个工作表(&F)"},
    {Text::MenuLastSheet, "&Last Sheet", "最后一个工作表(&L)"},
    {Text::MenuZoomIn, "Zoom &In", "放大(&I)"},
    {Text::MenuZoomOut, "Zoom &Out", "缩小(&O)"},
    {Text::MenuZoomReset, "&Actual Size", "实际大小(&A)"},
    {Text::PageSetupTitle, "Page Setup", "页面设置"},
    {Text::PageSetupPaper, "&Paper:", "纸张(&P)："},
    {Text::PageSetupOrientation, "&Orientation:", "方向(&O)："},
    {Text::PageSetupPortrait, "Portrait", "纵向"},
    {Text::PageSetupLandscape, "Landscape", "横向"},
    {Text::PageSetupMargins, "Margins (mm)", "页边距（毫米）"},
    {Text::PageSetupLeft, "&Left:", "左(&L)："},
    {Text::PageSetupTop, "&Top:", "上(&T)："},
    {Text::PageSetupRight, "&Right:", "右(&R)："},
    {Text::PageSetupBottom, "&Bottom:", "下(&B)："},
    {Text::PageSetupCustomPaper, "Custom size", "自定义大小"},
    {Text::PageSetupWidth, "Width", "宽"},
    {Text::PageSetupHeight, "Height", "高"},
    {Text::PageSetupMm, "%1 × %2 mm", "%1 × %2 毫米"},
    {Text::PreviewTitle, "Print Preview – %1", "打印预览 – %1"},
    {Text::OverlayPreviewTitle, "Overlay Print Preview – %1", "套打预览 – %1"},
    {Text::PageFooter, "%1 / %2", "%1 / %2"},
    {Text::UntitledSheet, "Sheet%1", "工作表%1"},
};
} // namespace

Language languageForLocale(int localeId)
{
    // Only this one id selects Chinese; every other value, 0 included, gives English.
    return localeId == kLocaleChinesePrc ? Language::SimplifiedChinese : Language::English;
}

QString text(Language lang, Text id)
{
    // The search goes by id, so the order of entries is free; of two entries with one id the first
    // would win.
    for (const Entry& e : kTexts) {
        if (e.id == id)
            return QString::fromUtf8(lang == Language::SimplifiedChinese ? e.chinese : e.english);
    }
    // An id without an entry gives a null string, not an error.
    return {};
}

} // namespace zksheet::render
