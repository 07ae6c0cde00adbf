// The key prompt: without a key in the environment, opening a volume asks for
// it; a wrong key asks again, a cancel leaves everything as it was, and the
// key that worked serves the rest of the run.
#include "FileBytes.h"
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/keys/KeyDialog.h"
#include "app/keys/SecretField.h"
#include "app/tree/ProjectTree.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace apptest;
using namespace zktest;

namespace {

// What to do in each key dialog that shows up, in order: type the key and
// confirm, or cancel (nullopt). Notes the problem each dialog stated.
class KeyAnswers
{
public:
    explicit KeyAnswers(std::vector<std::optional<std::string>> answers)
        : vAnswers(std::move(answers)),
          watcher(std::make_unique<ModalWatcher>([this](QWidget* modal) { return Answer(modal); }))
    {
    }

    std::vector<QString> problems;
    std::size_t nShown = 0;

private:
    bool Answer(QWidget* modal)
    {
        auto* dialog = qobject_cast<TKeyDialog*>(modal);
        if (!dialog)
            return false;
        problems.push_back(dialog->label_problem->isHidden() ? QString()
                                                             : dialog->label_problem->text());
        QPushButton* ok = dialog->buttons->button(QDialogButtonBox::Ok);
        const std::optional<std::string>& answer = vAnswers.at(nShown++);
        if (answer) {
            QTest::keyClicks(dialog->edit_key, QString::fromStdString(*answer));
            EXPECT_EQ(ok->isEnabled(), answer->size() >= TSecretField::Capacity);
            ok->click();
        } else {
            dialog->buttons->button(QDialogButtonBox::Cancel)->click();
        }
        return nShown == vAnswers.size();
    }

    std::vector<std::optional<std::string>> vAnswers;
    std::unique_ptr<ModalWatcher> watcher;
};

class KeyPrompt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteVolume(volume, SampleVolume());
        WriteVolume(other, SampleVolume());
    }

    TempFolder tmp;
    std::filesystem::path volume = tmp / "甲.zkv4";
    std::filesystem::path other = tmp / "乙.zkv4";
    const ScopedEnv noKey{"ZKVIEWER_VOLUME_KEY", nullptr};
    const ScopedEnv noKeyFile{"ZKVIEWER_VOLUME_KEY_FILE", nullptr};
};

} // namespace

TEST_F(KeyPrompt, AsksUntilTheKeyFitsOrTheUserCancels)
{
    const std::string wrong = "another-key-0001";
    const QString wrongProblem = QStringLiteral("密钥不对，或者文件不是组卷文件");
    struct Case
    {
        const char* name;
        std::vector<std::optional<std::string>> answers;
        bool bOpened;
    };
    const Case cases[] = {
        {"accept", {TestKey}, true},
        {"cancel", {std::nullopt}, false},
        {"wrong then right", {wrong, TestKey}, true},
        {"wrong then cancel", {wrong, std::nullopt}, false},
        // Characters past the sixteenth are not taken.
        {"too long", {std::string(TestKey) + "xyz"}, true},
    };
    for (const Case& c : cases) {
        Viewer v;
        SeenBox seen;
        auto box = CatchMessageBox(seen);
        KeyAnswers answers(c.answers);
        RunAsEvent(*v.form, [&] { v.Open(volume); });
        EXPECT_EQ(answers.nShown, c.answers.size()) << c.name;
        EXPECT_FALSE(box->bAnswered) << c.name << ": " << seen.informative.toStdString();
        EXPECT_EQ(v.dataModule.pDataBase != nullptr, c.bOpened) << c.name;
        EXPECT_EQ(v.Tree()->model()->rowCount() > 0, c.bOpened) << c.name;
        ASSERT_FALSE(answers.problems.empty());
        EXPECT_TRUE(answers.problems[0].isEmpty()) << c.name;
        for (std::size_t i = 1; i < answers.problems.size(); ++i)
            EXPECT_TRUE(answers.problems[i].startsWith(wrongProblem)) << c.name;
    }
}

TEST_F(KeyPrompt, TheKeyServesTheRestOfTheRunAndTheEnvironmentWins)
{
    Viewer v;
    {
        KeyAnswers answers({TestKey});
        RunAsEvent(*v.form, [&] { v.Open(volume); });
        ASSERT_NE(v.dataModule.pDataBase, nullptr);
    }
    // The next volume opens under the same key without asking.
    {
        KeyAnswers answers({std::nullopt});
        RunAsEvent(*v.form, [&] { v.Open(other); });
        EXPECT_EQ(answers.nShown, 0u);
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                  QStringLiteral("当前打开组卷：乙.zkv4"));
    }
    // A volume under another key asks again; a cancel keeps what is open.
    const std::filesystem::path foreign = tmp / "丙.zkv4";
    WriteVolume(foreign, SampleVolume(), "another-key-0001");
    {
        KeyAnswers answers({std::nullopt});
        RunAsEvent(*v.form, [&] { v.Open(foreign); });
        EXPECT_EQ(answers.nShown, 1u);
        ASSERT_EQ(answers.problems.size(), 1u);
        EXPECT_TRUE(answers.problems[0].startsWith(QStringLiteral("密钥不对"))) << "";
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                  QStringLiteral("当前打开组卷：乙.zkv4"));
    }
    // The environment's key wins over the key of the run: a wrong one is an error.
    {
        const ScopedEnv key("ZKVIEWER_VOLUME_KEY", "another-key-0001");
        KeyAnswers answers({std::nullopt});
        RunAsEvent(*v.form, [&] { v.Open(foreign); });
        EXPECT_EQ(answers.nShown, 0u);
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                  QStringLiteral("当前打开组卷：丙.zkv4"));
    }
}

// A key file that others may read is refused in Chinese first, naming the
// fix; the user may type the key instead, and it serves the rest of the run.
TEST_F(KeyPrompt, KeyFileOthersMayReadOffersThePromptForThisRun)
{
    const std::filesystem::path keyFile = tmp / "volume.key";
    WriteKeyFile(keyFile, std::string(TestKey) + "\n");
    std::filesystem::permissions(
        keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                     std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    const ScopedEnv fromFile("ZKVIEWER_VOLUME_KEY_FILE", keyFile.c_str());
    const QString path = QString::fromStdString(keyFile.string());
    for (const bool bTypeKey : {false, true}) {
        SCOPED_TRACE(bTypeKey);
        Viewer v;
        SeenBox seen;
        bool bOffered = false;
        ModalWatcher offer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return false;
            seen =
                SeenBox{box->windowTitle(), box->text(), box->informativeText(), box->icon(), {}};
            for (QAbstractButton* button : box->buttons())
                if (button->text().startsWith(QStringLiteral("输入密钥"))) {
                    bOffered = true;
                    if (bTypeKey)
                        button->click();
                }
            if (!bTypeKey)
                box->reject();
            return true;
        });
        KeyAnswers answers({TestKey});
        RunAsEvent(*v.form, [&] { v.Open(volume); });
        ASSERT_TRUE(offer.bAnswered);
        EXPECT_TRUE(bOffered);
        const QStringList lines = seen.text.split(u'\n');
        ASSERT_EQ(lines.size(), 2) << seen.text.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("密钥文件别人也能读取")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("chmod 600 ") + path))
            << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("密钥文件：") + path);
        EXPECT_TRUE(seen.informative.startsWith(
            QStringLiteral("ZKVIEWER_VOLUME_KEY_FILE: the key file may be read by others\n")))
            << seen.informative.toStdString();
        EXPECT_EQ(answers.nShown, bTypeKey ? 1u : 0u);
        EXPECT_EQ(v.dataModule.pDataBase != nullptr, bTypeKey);
        if (!bTypeKey)
            continue;
        // The typed key opens the next volume without asking again.
        KeyAnswers none({std::nullopt});
        SeenBox again;
        auto box = CatchMessageBox(again);
        RunAsEvent(*v.form, [&] { v.Open(other); });
        EXPECT_EQ(none.nShown, 0u);
        EXPECT_FALSE(box->bAnswered) << again.text.toStdString();
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                  QStringLiteral("当前打开组卷：乙.zkv4"));
    }
}

// A key from the environment that the volume does not take: the error box
// names the file and offers the prompt, and the key typed there is tried on
// the same volume at once; declined, nothing more is asked.
TEST_F(KeyPrompt, WrongKeyFromTheEnvironmentOffersThePromptOnTheSameVolume)
{
    const ScopedEnv wrongKey("ZKVIEWER_VOLUME_KEY", "another-key-0001");
    for (const bool bTypeKey : {false, true}) {
        SCOPED_TRACE(bTypeKey);
        Viewer v;
        QString text;
        bool bOffered = false;
        ModalWatcher offer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return false;
            text = box->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text().startsWith(QStringLiteral("输入密钥"))) {
                    bOffered = true;
                    if (bTypeKey)
                        button->click();
                }
            if (!bTypeKey)
                box->reject();
            return true;
        });
        KeyAnswers answers({TestKey});
        RunAsEvent(*v.form, [&] { v.Open(volume); });
        ASSERT_TRUE(offer.bAnswered);
        EXPECT_TRUE(bOffered);
        EXPECT_EQ(text,
                  QStringLiteral("密钥不对，或者文件不是组卷文件：请检查密钥，或打开别的文件。"
                                 "\n文件：甲.zkv4"));
        EXPECT_EQ(answers.nShown, bTypeKey ? 1u : 0u);
        EXPECT_EQ(v.dataModule.pDataBase != nullptr, bTypeKey);
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                  bTypeKey ? QStringLiteral("当前打开组卷：甲.zkv4") : QString());
        if (bTypeKey) {
            EXPECT_TRUE(answers.problems.at(0).startsWith(QStringLiteral("密钥不对")));
        }
    }
}

TEST(KeyDialog, TakesExactlySixteenPrintableCharacters)
{
    TKeyDialog dialog(nullptr);
    QPushButton* ok = dialog.buttons->button(QDialogButtonBox::Ok);
    QTest::keyClicks(dialog.edit_key, QStringLiteral("0123456789abcde"));
    EXPECT_FALSE(ok->isEnabled());
    // Keys without a printable character are not taken.
    QTest::keyClick(dialog.edit_key, Qt::Key_Tab);
    QTest::keyClick(dialog.edit_key, Qt::Key_Escape);
    EXPECT_EQ(dialog.edit_key->Length(), 15u);
    QTest::keyClicks(dialog.edit_key, QStringLiteral("fg"));
    EXPECT_EQ(dialog.edit_key->Text(), "0123456789abcdef");
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(dialog.edit_key, Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(dialog.edit_key, QStringLiteral("F"));
    ok->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const std::optional<VolumeKey> key = dialog.TakeKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key->Data()), VolumeKey::Size),
              "0123456789abcdeF");
    // Taken out: the field holds nothing any more.
    EXPECT_EQ(dialog.edit_key->Length(), 0u);
    EXPECT_EQ(std::string(dialog.edit_key->Text()), "");
}
