// The control's own texts (menus, notices) in its two languages.
#pragma once

#include <QString>

namespace zksheet::render {

enum class Language
{
    English,
    SimplifiedChinese
};

enum class Text
{
    NoticeUnreadable, // %1: the reader's reason
    NoticeCopyRefused,
    NoticeCutRefused,
    NoticePasteRefused,
    NoticeExtendRefused,
    NoticeReadOnly,
    NoticePrintedToPdf, // %1: file path
    NoticePrintFailed,  // %1: reason
    NoticeNothingToPrint,
    NoticeNotPrinted, // %1: pages
    PagesOverLimitTitle,
    PagesOverLimit, // %1: pages, %2: the limit
    MenuCopy,
    MenuSelectAll,
    MenuSheets,
    MenuFirstSheet,
    MenuLastSheet,
    MenuZoomIn,
    MenuZoomOut,
    MenuZoomReset,
    PageSetupTitle,
    PageSetupPaper,
    PageSetupOrientation,
    PageSetupPortrait,
    PageSetupLandscape,
    PageSetupMargins,
    PageSetupLeft,
    PageSetupTop,
    PageSetupRight,
    PageSetupBottom,
    PageSetupCustomPaper,
    PageSetupWidth,
    PageSetupHeight,
    PageSetupMm,         // %1 × %2: a paper's size in millimetres
    PreviewTitle,        // %1: what is previewed
    OverlayPreviewTitle, // %1: what is previewed
    PageFooter,          // "page / pages"
    UntitledSheet,       // %1: sheet number from 1
};

// Windows locale id to language: 2052 (Chinese, PRC) is Simplified Chinese,
// everything else English.
Language languageForLocale(int localeId);

QString text(Language lang, Text id);

} // namespace zksheet::render
