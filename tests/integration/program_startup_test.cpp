// The Qt side of start-up: the support files come out of the program's
// resources, and the update question is asked on the user-interface thread.

#include "app_harness.h"

#include "core/app_state.h"
#include "core/builtin_resources.h"
#include "core/gui/program_startup.h"
#include "platform/gui/app_exit.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/qt_ui_dispatcher.h"
#include "support/recording_shell.h"
#include "support/shown_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the user saw of the update question: the box's caption, its text and its button texts
// (sorted), and the answer the asking worker got.
struct AnsweredQuestion {
    bool answer = false;
    QString caption;
    QString text;
    QStringList buttons;
};

// Asks the question (with the new version given) from a worker and presses `button` on the box
// that appears.
AnsweredQuestion answerUpdateQuestion(QMessageBox::StandardButton button, std::string_view newVersion = "1.1.0.0")
{
    AnsweredQuestion shown;
    QtUiDispatcher dispatcher;
    QtUpdatePrompt prompt(dispatcher);
    // The box runs its own loop on this thread; the answerer presses the button from inside it.
    DialogAnswerer answerer;
    answerer.on<QMessageBox>([&](QMessageBox& box) {
        shown.caption = box.windowTitle();
        shown.text = korvane::testing::shownText(box.text(), box.textFormat());
        shown.buttons.clear();
        for (const QAbstractButton* shownButton : box.buttons())
            shown.buttons << shownButton->text();
        shown.buttons.sort();
        box.button(button)->click();
        return true;
    });

    std::atomic<int> result{-1};
    std::thread asker([&] {
        result = prompt.askToUpdate(updateQuestion("1.0.0.0", newVersion), updateQuestionCaption()) ? 1 : 0;
    });
    EXPECT_TRUE(waitFor([&] { return result != -1; })) << "the question was not answered";
    // A worker still waiting is let go: the dispatcher answers it Cancel.
    dispatcher.close();
    asker.join();
    shown.answer = result == 1;
    return shown;
}

} // namespace

TEST(ProgramStartup, SupportFilesComeFromTheResources)
{
    QTemporaryDir programDir;
    QTemporaryDir executableDir;
    std::ofstream(fs::path(executableDir.path().toStdString()) / "super") << "companion";
    AppState state;
    state.programDir.set(programDir.path().toStdString());
    QtUiDispatcher dispatcher;
    fakes::RecordingShell shell;

    ProgramStartup startup(state, dispatcher, shell, {}, ProgramFiles{executableDir.path().toStdString(), "korvane"});
    startup.run();

    EXPECT_EQ(state.fileVersionInfo.get().fileVersion, std::string(programFileVersion()));
    for (std::string_view file : builtinSupportFiles()) {
        SCOPED_TRACE(file);
        const QByteArray builtIn = fileBytes(QString::fromStdString(supportFileResourcePath(file)));
        ASSERT_FALSE(builtIn.isEmpty());
        EXPECT_EQ(fileBytes(programDir.filePath(QString::fromUtf8(file.data(), qsizetype(file.size())))), builtIn);
    }
    const QByteArray manual = fileBytes(programDir.filePath(QStringLiteral("用户使用手册.pdf")));
    EXPECT_TRUE(manual.startsWith("%PDF"));
    EXPECT_EQ(manual, fileBytes(QString::fromLatin1(kUserManualResource.data())));
    EXPECT_EQ(fileBytes(programDir.filePath(QStringLiteral("super"))), QByteArray("companion"));
    // No update address: no check, so nothing below "update".
    EXPECT_FALSE(QFile::exists(programDir.filePath(QStringLiteral("update"))));
}

TEST(ProgramStartup, UpdateQuestionIsAskedOnTheUserInterfaceThread)
{
    const AnsweredQuestion agreed = answerUpdateQuestion(QMessageBox::Ok);
    EXPECT_TRUE(agreed.answer);
    EXPECT_EQ(agreed.caption, QStringLiteral("软件更新"));
    EXPECT_EQ(agreed.text, QStringLiteral("检测到新版本，是否更新到最新版?\r\n当前版本：1.0.0.0\r\n更新版本：1.1.0.0"));
    EXPECT_EQ(agreed.text, qtText(updateQuestion("1.0.0.0", "1.1.0.0")));
    // The program's own message box, whatever the desktop's language.
    EXPECT_EQ(agreed.buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));

    EXPECT_FALSE(answerUpdateQuestion(QMessageBox::Cancel).answer);
}

TEST(ProgramStartup, UpdateQuestionShowsThePagesVersionAsPlainText)
{
    // The version is the update page's text: shown as it stands, never read as markup.
    const AnsweredQuestion refused
        = answerUpdateQuestion(QMessageBox::Cancel, "<b>9</b><img src=\"/nonexistent/v.png\">");
    EXPECT_FALSE(refused.answer);
    EXPECT_TRUE(refused.text.endsWith(QStringLiteral("更新版本：<b>9</b><img src=\"/nonexistent/v.png\">")))
        << refused.text.toStdString();
}

// The boxes that the updater and a refused start show (through tellUser, where there is a
// screen) carry paths and server texts: shown as they stand, never read as markup.
TEST(ProgramStartup, MessageBoxesShowTheirTextAsPlainText)
{
    const QString text = QStringLiteral("下载新版本失败，原程序没有改动。\n<b>/srv/k</b><img src=\"/nonexistent/v.png\">");
    MessageBoxAnswerer ok(QMessageBox::Ok);
    showMessage(nullptr, text, QStringLiteral("软件更新"));
    EXPECT_EQ(ok.texts(), QStringList{text});
    EXPECT_EQ(ok.captions(), QStringList{QStringLiteral("软件更新")});
}

TEST(ProgramStartup, ClosedDispatcherAnswersCancel)
{
    QtUiDispatcher dispatcher;
    QtUpdatePrompt prompt(dispatcher);
    dispatcher.close();
    bool answered = true;
    std::thread asker([&] { answered = prompt.askToUpdate("question", "caption"); });
    asker.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST(ProgramStartup, EndProgramQuitsThroughTheEventLoop)
{
    std::atomic<int> exitCode{-1};
    setExitHandlerForTesting([&](int code) { exitCode = code; });
    QtUiDispatcher dispatcher;
    QtUpdatePrompt prompt(dispatcher);
    std::thread([&] { prompt.endProgram(); }).join();
    EXPECT_TRUE(waitFor([&] { return exitCode.load() == 0; })) << "exit code " << exitCode.load();
    setExitHandlerForTesting(nullptr);
}
