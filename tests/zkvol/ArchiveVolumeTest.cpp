// zkvol export --archive-volume: the archive laid out as a 案卷 is handed on,
// read back as a reader sees it: its words and where they stand
// (pdftotext -bbox), its page labels and its bookmarks.
#include "FileBytes.h"
#include "PdfChecks.h"
#include "PdfOutline.h"
#include "TempFolder.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zktest::PdfBookmark;
using zkvoltest::Zkvol;

namespace {

constexpr double kPtPerMm = 72 / 25.4;

std::string Csv(const std::string& label, int rows)
{
    std::string csv = "编号,名称\n";
    for (int i = 1; i <= rows; ++i)
        csv += "第" + std::to_string(i) + "项," + label + std::to_string(i) + "\n";
    return csv;
}

// A sheet of `rows` rows of text in one column, set flush right so that it
// reaches the column's right edge.
std::string JsonSheet(const std::string& name, int rows, const std::string& page, int colWidth)
{
    std::string cells;
    for (int r = 0; r < rows; ++r)
        cells += std::string(r ? "," : "") + R"({"col": 0, "row": )" + std::to_string(r) +
                 R"(, "style": 1, "text": ")" + name + "行" + std::to_string(r + 1) + R"("})";
    return R"({"styles": [{}, {"align": "right"}], "sheets": [{"name": ")" + name +
           R"(", "cols": 1, "rows": )" + std::to_string(rows) + R"(, "colWidths": [[0, )" +
           std::to_string(colWidth) + R"(]], "page": )" + page + R"(, "cells": [)" + cells + "]}]}";
}

// The words of one page, and the page's size.
struct Page
{
    QString label;
    QSizeF size;
    std::vector<zktest::PdfWord> words;
};

std::vector<Page> ReadPages(const std::string& pdf)
{
    const QString path = QString::fromStdString(pdf);
    const QList<QSizeF> sizes = zktest::PdfPageSizes(path);
    const std::vector<std::string> labels = zktest::PdfPageLabels(pdf);
    std::vector<Page> pages(size_t(sizes.size()));
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        pages[size_t(i)].size = sizes[i];
        if (size_t(i) < labels.size())
            pages[size_t(i)].label = QString::fromStdString(labels[size_t(i)]);
    }
    for (zktest::PdfWord& word : zktest::PdfWords(path))
        if (word.page >= 1 && size_t(word.page) <= pages.size())
            pages[size_t(word.page) - 1].words.push_back(std::move(word));
    return pages;
}

bool IsNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

// The page number in a lower corner, where the stamp goes; none when the
// page has none. left: the lower left corner.
std::optional<zktest::PdfWord> CornerNumber(const Page& page, bool* left)
{
    std::optional<zktest::PdfWord> found;
    const double w = page.size.width(), h = page.size.height(), reach = 15 * kPtPerMm;
    for (const zktest::PdfWord& word : page.words) {
        if (!IsNumber(word.text) || word.box.top() < h - reach)
            continue;
        const bool inLeft = word.box.left()<reach, inRight = word.box.right()> w - reach;
        if (!inLeft && !inRight)
            continue;
        EXPECT_FALSE(found) << "two numbers in the corners: " << found->text.toStdString()
                            << " and " << word.text.toStdString();
        found = word;
        *left = inLeft;
    }
    return found;
}

// The list's rows read off its pages: per row the text of each column.
struct ListRow
{
    QString number, title, pages, note;
};

// A cell's words in reading order: lines top down (a line's words, set in
// different faces, stand a little apart in height), each left to right.
QString CellText(std::vector<zktest::PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
        if (std::abs(a.box.center().y() - b.box.center().y()) > 4)
            return a.box.center().y() < b.box.center().y();
        return a.box.left() < b.box.left();
    });
    QString text;
    for (const zktest::PdfWord& word : words)
        text += word.text;
    return text;
}

std::vector<ListRow> ReadList(const std::vector<Page>& pages)
{
    // The columns' left edges in mm, as the list draws them.
    const double edges[] = {25, 37, 61, 83, 143, 161, 177, 195};
    const auto column = [&](const QRectF& box) {
        const double mm = box.center().x() / kPtPerMm;
        for (int c = 0; c < 7; ++c)
            if (mm >= edges[c] && mm < edges[c + 1])
                return c;
        return -1;
    };
    std::vector<ListRow> rows;
    for (const Page& page : pages) {
        if (!page.label.startsWith(QStringLiteral("目录-")))
            continue;
        // Rows begin at their 序号's line; the heading's words are not numbers.
        std::vector<double> tops;
        for (const zktest::PdfWord& word : page.words)
            if (column(word.box) == 0 && IsNumber(word.text))
                tops.push_back(word.box.center().y() - 4);
        std::sort(tops.begin(), tops.end());
        std::vector<std::array<std::vector<zktest::PdfWord>, 7>> cells(tops.size());
        for (const zktest::PdfWord& word : page.words) {
            const auto below = std::upper_bound(tops.begin(), tops.end(), word.box.center().y());
            if (below == tops.begin())
                continue; // the heading
            const int c = column(word.box);
            if (c < 0 || c == 1 || c == 2 || c == 4)
                ADD_FAILURE() << "a word in an empty column: " << word.text.toStdString();
            else
                cells[size_t(below - tops.begin()) - 1][size_t(c)].push_back(word);
        }
        for (const auto& row : cells)
            rows.push_back(
                {CellText(row[0]), CellText(row[3]), CellText(row[5]), CellText(row[6])});
    }
    return rows;
}

QString NoSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

class ArchiveVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three levels, two tables named 钢筋 and two named 说明, a
        // landscape table and one that prints up to the corner.
        fs::create_directories(source / "一号楼" / "基础");
        fs::create_directories(source / "一号楼" / "主体");
        fs::create_directories(source / "二号楼");
        zktest::WriteFile((source / "一号楼" / "基础" / "钢筋.csv").string(), Csv("基础钢筋", 150));
        zktest::WriteFile((source / "一号楼" / "基础" / "说明.csv").string(), Csv("基础说明", 3));
        zktest::WriteFile((source / "一号楼" / "主体" / "钢筋.csv").string(), Csv("主体钢筋", 3));
        zktest::WriteFile((source / "一号楼" / "主体" / "横表.json").string(),
                          JsonSheet("横表", 60, R"({"landscape": true})", 300));
        zktest::WriteFile((source / "二号楼" / "说明.csv").string(), Csv("二号楼说明", 3));
        zktest::WriteFile(
            (source / "满页.json").string(),
            JsonSheet("满页", 120, R"({"margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}})",
                      740));
        ASSERT_EQ(Zkvol({"build", source.string(), "-o", volume}).status, 0);
        const auto tree = Zkvol({"tree", "--tsv", volume});
        ASSERT_EQ(tree.status, 0) << tree.err;
        treeTsv = tree.out;
    }

    std::string NodeOf(const std::string& name) const
    {
        const size_t at = treeTsv.find("\t" + name + "\n");
        EXPECT_NE(at, std::string::npos) << name;
        const size_t lineStart = treeTsv.rfind('\n', at) + 1;
        const std::string line = treeTsv.substr(lineStart, at - lineStart);
        const size_t tab = line.find('\t');
        return line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    }

    zkvoltest::Result Export(const std::string& out, const std::vector<std::string>& more)
    {
        std::vector<std::string> args{"export", volume};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"-o", out, "--force"});
        return Zkvol(args);
    }

    zktest::TempFolder dir;
    const fs::path source = dir.Path() / "src";
    const std::string volume = dir.File("卷.zkv4");
    std::string treeTsv;
};

const std::set<std::string> TableNames = {"钢筋", "说明", "横表", "满页"};

} // namespace

// The list has a row per table in tree order; names that two tables share
// carry their folder path; 页次 is where the bookmarks say each table
// begins, the last row gives its range; every file page carries its number
// in its corner, lower left on even pages when double-sided, clear of the
// table, and no other page carries one; the labels and the closing note's
// total follow the same numbering.
TEST_F(ArchiveVolumeTest, ListNumbersLabelsAndNoteAgree)
{
    for (const bool duplex : {false, true}) {
        SCOPED_TRACE(duplex ? "double-sided" : "single-sided");
        const std::string out = dir.File(duplex ? "duplex.pdf" : "single.pdf");
        std::vector<std::string> args{"--all", "--archive-volume"};
        if (duplex)
            args.push_back("--duplex");
        const auto r = Export(out, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Page> pages = ReadPages(out);
        ASSERT_GT(pages.size(), 8u);

        // Labels: 封面, 目录-1 …, 1 … N, 备考表.
        int listPages = 0, numbered = 0;
        ASSERT_EQ(pages.front().label, QStringLiteral("封面"));
        ASSERT_EQ(pages.back().label, QStringLiteral("备考表"));
        for (size_t i = 1; i + 1 < pages.size(); ++i) {
            if (pages[i].label.startsWith(QStringLiteral("目录-"))) {
                EXPECT_EQ(numbered, 0) << "list pages come before the files";
                EXPECT_EQ(pages[i].label, QStringLiteral("目录-%1").arg(++listPages));
            } else {
                EXPECT_EQ(pages[i].label, QString::number(++numbered)) << "page " << i + 1;
            }
        }
        EXPECT_EQ(listPages, 1);

        // Numbers by position: on every file page, its own, in the right
        // corner, over none of the table's words; on no other page.
        for (size_t i = 0; i < pages.size(); ++i) {
            const Page& page = pages[i];
            bool left = false;
            const std::optional<zktest::PdfWord> mark = CornerNumber(page, &left);
            if (!IsNumber(page.label)) {
                EXPECT_FALSE(mark)
                    << page.label.toStdString() << " carries " << mark->text.toStdString();
                continue;
            }
            ASSERT_TRUE(mark) << "page " << i + 1;
            EXPECT_EQ(mark->text, page.label);
            EXPECT_EQ(left, duplex && page.label.toInt() % 2 == 0) << "page " << i + 1;
            for (const zktest::PdfWord& word : page.words) {
                if (!(word.box == mark->box)) {
                    EXPECT_FALSE(word.box.intersects(mark->box))
                        << "page " << i + 1 << ": over " << word.text.toStdString();
                }
            }
        }
        // Portrait and landscape pages both carry them.
        std::set<bool> landscape;
        for (const Page& page : pages)
            if (IsNumber(page.label))
                landscape.insert(page.size.width() > page.size.height());
        EXPECT_EQ(landscape.size(), 2u);

        // Where each table begins, from the bookmarks, in tree order.
        std::vector<std::pair<std::string, int>> starts;
        std::vector<std::string> folders; // the path of the bookmark in hand
        std::vector<std::string> paths;
        const std::vector<PdfBookmark> outline = zktest::PdfOutline(out);
        ASSERT_GE(outline.size(), 2u);
        EXPECT_EQ(outline.front(), (PdfBookmark{"卷内目录", 0, 2}));
        EXPECT_EQ(outline.back(), (PdfBookmark{"卷内备考表", 0, int(pages.size())}));
        for (const PdfBookmark& b : outline) {
            folders.resize(size_t(b.depth));
            if (TableNames.count(b.title)) {
                starts.emplace_back(b.title, b.page);
                std::string path;
                for (const std::string& f : folders)
                    path += f + "/";
                paths.push_back(path + b.title);
            }
            folders.push_back(b.title);
        }
        ASSERT_EQ(starts.size(), 6u);

        const std::vector<ListRow> rows = ReadList(pages);
        ASSERT_EQ(rows.size(), starts.size());
        const int firstFilePage = 1 + listPages + 1;
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            EXPECT_EQ(rows[i].number, QString::number(i + 1));
            const std::string& name = starts[i].first;
            const bool shared = name == "钢筋" || name == "说明";
            QString want = QString::fromStdString(shared ? paths[i] : name);
            EXPECT_EQ(NoSpaces(rows[i].title), want);
            const int first = starts[i].second - firstFilePage + 1;
            QString pagesText = QString::number(first);
            if (i + 1 == rows.size())
                pagesText += QChar(u'–') + QString::number(numbered);
            EXPECT_EQ(rows[i].pages, pagesText);
            EXPECT_EQ(rows[i].note, QString());
        }

        const QString note =
            NoSpaces(zktest::PdfPageText(QString::fromStdString(out), int(pages.size())));
        EXPECT_TRUE(note.contains(QStringLiteral("本卷共有文件材料%1页").arg(numbered)))
            << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("其中：文字材料%1页").arg(numbered)))
            << note.toStdString();
        for (const char* blank : {"说明：", "立卷人：", "审核人：", "保存单位："})
            EXPECT_TRUE(note.contains(QString::fromUtf8(blank))) << blank;
    }
}

// A table over the page limit is left out: its row says so, stderr says so,
// and the other tables' pages are numbered on without a gap.
TEST_F(ArchiveVolumeTest, TableOverThePageLimitIsLeftOutAndNumberingGoesOn)
{
    const std::string out = dir.File("limited.pdf");
    const auto r = Export(out, {"--all", "--archive-volume", "--max-pages", "3"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("已略去：超出页数上限"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("钢筋"), std::string::npos) << r.err;
    const std::vector<Page> pages = ReadPages(out);
    const std::vector<ListRow> rows = ReadList(pages);
    ASSERT_EQ(rows.size(), 6u);
    int left = 0, lastStart = 0;
    for (const ListRow& row : rows) {
        if (NoSpaces(row.title).endsWith(QStringLiteral("基础/钢筋"))) {
            ++left;
            EXPECT_EQ(row.note, QStringLiteral("已略去：超出页数上限"));
            EXPECT_EQ(row.pages, QString());
        } else {
            EXPECT_EQ(row.note, QString());
            const int start = row.pages.section(QChar(u'–'), 0, 0).toInt();
            EXPECT_GT(start, lastStart) << row.title.toStdString();
            lastStart = start;
        }
    }
    EXPECT_EQ(left, 1);
    int numbered = 0;
    for (const Page& page : pages) {
        if (!IsNumber(page.label))
            continue;
        EXPECT_EQ(page.label, QString::number(++numbered));
        bool corner = false;
        const auto mark = CornerNumber(page, &corner);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->text, page.label);
    }
    EXPECT_TRUE(NoSpaces(zktest::PdfPageText(QString::fromStdString(out), int(pages.size())))
                    .contains(QStringLiteral("本卷共有文件材料%1页").arg(numbered)));
}

// The cover shows the fields given and leaves the others as lines to fill
// in; 案卷题名 is the branch's name unless given.
TEST_F(ArchiveVolumeTest, CoverShowsGivenFieldsAndLeavesTheRestEmpty)
{
    const auto coverWords = [](const std::string& pdf) {
        std::map<QString, QString> fields; // label → the words after it on its line
        std::vector<zktest::PdfWord> words;
        for (zktest::PdfWord& w : zktest::PdfWords(QString::fromStdString(pdf)))
            if (w.page == 1)
                words.push_back(std::move(w));
        for (const zktest::PdfWord& label : words) {
            if (!label.text.endsWith(QStringLiteral("：")))
                continue;
            QString value;
            for (const zktest::PdfWord& w : words)
                if (&w != &label && std::abs(w.box.center().y() - label.box.center().y()) < 3 &&
                    w.box.left() > label.box.left())
                    value += w.text;
            fields[label.text.chopped(1)] = value;
        }
        return fields;
    };
    const std::string branch = dir.File("branch.pdf");
    const auto r = Export(branch, {"--node", NodeOf("一号楼"), "--archive-volume", "--field",
                                   "档号=A1-2026-007", "--field=密级=内部"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<QString, QString> want = {
        {QStringLiteral("案卷题名"), QStringLiteral("一号楼")},
        {QStringLiteral("编制单位"), QString()},
        {QStringLiteral("起止日期"), QString()},
        {QStringLiteral("保管期限"), QString()},
        {QStringLiteral("密级"), QStringLiteral("内部")},
        {QStringLiteral("档号"), QStringLiteral("A1-2026-007")},
    };
    EXPECT_EQ(coverWords(branch), want);
    // A branch's list names folders below the branch only.
    const std::vector<ListRow> rows = ReadList(ReadPages(branch));
    ASSERT_EQ(rows.size(), 4u);
    QStringList titles;
    for (const ListRow& row : rows)
        titles << NoSpaces(row.title);
    EXPECT_TRUE(titles.contains(QStringLiteral("基础/钢筋"))) << titles.join(u' ').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("主体/钢筋"))) << titles.join(u' ').toStdString();

    const std::string titled = dir.File("titled.pdf");
    ASSERT_EQ(Export(titled, {"--all", "--archive-volume", "--field",
                              "案卷题名=人民大道一号 竣工资料", "--field", "编制单位=某建设集团"})
                  .status,
              0);
    const auto fields = coverWords(titled);
    EXPECT_EQ(fields.at(QStringLiteral("案卷题名")), QStringLiteral("人民大道一号竣工资料"));
    EXPECT_EQ(fields.at(QStringLiteral("编制单位")), QStringLiteral("某建设集团"));
    EXPECT_EQ(fields.at(QStringLiteral("档号")), QString());
}

// Unknown field names and archive options without --archive-volume are
// usage errors that name what is valid; nothing is written.
TEST_F(ArchiveVolumeTest, UsageErrorsNameTheValidFields)
{
    const std::string out = dir.File("bad.pdf");
    struct Case
    {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--all", "--archive-volume", "--field", "卷号=3"},
         "案卷题名, 编制单位, 起止日期, 保管期限, 密级, 档号"},
        {{"--all", "--archive-volume", "--field", "档号"}, "NAME=VALUE"},
        {{"--all", "--duplex"}, "--archive-volume"},
        {{"--all", "--field", "密级=秘密"}, "--archive-volume"},
    };
    for (const Case& c : cases) {
        const auto r = Zkvol([&] {
            std::vector<std::string> args{"export", volume};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), {"-o", out});
            return args;
        }());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}
