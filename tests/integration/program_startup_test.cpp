// The Qt side of start-up: the support files come out of the program's
// resources, and the update question is asked on the user-interface thread.

#include "core/app_state.h"
#include "core/builtin_resources.h"
#include "core/program_startup.h"
#include "platform/app_exit.h"
#include "platform/qt_text.h"
#include "platform/qt_ui_dispatcher.h"
#include "fakes/recording_shell.h"
#include "fakes/shown_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <thread>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ProgramStartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void supportFilesComeFromTheResources();
    void updateQuestionIsAskedOnTheUserInterfaceThread();
    void updateQuestionShowsThePagesVersionAsPlainText();
    void closedDispatcherAnswersCancel();
    void endProgramQuitsThroughTheEventLoop();

private:
    // Asks the question (with the new version given) from a worker and presses `button` on the
    // box that appears; returns the answer and the box's caption, the text it shows and its
    // button texts.
    bool answer(QMessageBox::StandardButton button, QString& caption, QString& text, QStringList& buttons,
                std::string_view newVersion = "1.1.0.0");
};

void ProgramStartupTest::supportFilesComeFromTheResources()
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

    QCOMPARE(QString::fromStdString(state.fileVersionInfo.get().fileVersion),
             QString::fromLatin1(programFileVersion().data()));
    for (std::string_view file : builtinSupportFiles()) {
        const QByteArray builtIn = fileBytes(QString::fromStdString(supportFileResourcePath(file)));
        QVERIFY2(!builtIn.isEmpty(), file.data());
        QCOMPARE(fileBytes(programDir.filePath(QString::fromUtf8(file.data(), qsizetype(file.size())))), builtIn);
    }
    const QByteArray manual = fileBytes(programDir.filePath(QStringLiteral("用户使用手册.pdf")));
    QVERIFY(manual.startsWith("%PDF"));
    QCOMPARE(manual, fileBytes(QString::fromLatin1(kUserManualResource.data())));
    QCOMPARE(fileBytes(programDir.filePath(QStringLiteral("super"))), QByteArray("companion"));
    // No update address: no check, so nothing below "update".
    QVERIFY(!QFile::exists(programDir.filePath(QStringLiteral("update"))));
}

bool ProgramStartupTest::answer(QMessageBox::StandardButton button, QString& caption, QString& text,
                                QStringList& buttons, std::string_view newVersion)
{
    QtUiDispatcher dispatcher;
    QtUpdatePrompt prompt(dispatcher);
    // The box runs its own loop on this thread; the timer presses the button from inside it.
    QTimer presser;
    presser.setInterval(20);
    connect(&presser, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            text = fakes::shownText(box->text(), box->textFormat());
            buttons.clear();
            for (const QAbstractButton* shown : box->buttons())
                buttons << shown->text();
            buttons.sort();
            presser.stop();
            box->button(button)->click();
        }
    });
    presser.start();

    std::atomic<int> result{-1};
    std::thread asker([&] {
        result = prompt.askToUpdate(updateQuestion("1.0.0.0", newVersion), updateQuestionCaption()) ? 1 : 0;
    });
    while (result == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    asker.join();
    return result == 1;
}

void ProgramStartupTest::updateQuestionIsAskedOnTheUserInterfaceThread()
{
    QString caption;
    QString text;
    QStringList buttons;
    QVERIFY(answer(QMessageBox::Ok, caption, text, buttons));
    QCOMPARE(caption, QStringLiteral("软件更新"));
    QCOMPARE(text, QStringLiteral("检测到新版本，是否更新到最新版?\r\n当前版本：1.0.0.0\r\n更新版本：1.1.0.0"));
    QCOMPARE(text, qtText(updateQuestion("1.0.0.0", "1.1.0.0")));
    // The program's own message box, whatever the desktop's language.
    QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));

    QVERIFY(!answer(QMessageBox::Cancel, caption, text, buttons));
}

void ProgramStartupTest::updateQuestionShowsThePagesVersionAsPlainText()
{
    // The version is the update page's text: shown as it stands, never read as markup.
    QString caption;
    QString text;
    QStringList buttons;
    QVERIFY(!answer(QMessageBox::Cancel, caption, text, buttons, "<b>9</b><img src=\"/nonexistent/v.png\">"));
    QVERIFY2(text.endsWith(QStringLiteral("更新版本：<b>9</b><img src=\"/nonexistent/v.png\">")), qPrintable(text));
}

void ProgramStartupTest::closedDispatcherAnswersCancel()
{
    QtUiDispatcher dispatcher;
    QtUpdatePrompt prompt(dispatcher);
    dispatcher.close();
    bool answered = true;
    std::thread asker([&] { answered = prompt.askToUpdate("question", "caption"); });
    asker.join();
    QVERIFY(!answered);
    QVERIFY(!QApplication::activeModalWidget());
}

void ProgramStartupTest::endProgramQuitsThroughTheEventLoop()
{
    std::atomic<int> exitCode{-1};
    setExitHandlerForTesting([&](int code) { exitCode = code; });
    QtUiDispatcher dispatcher;
    QtUpdatePrompt prompt(dispatcher);
    std::thread([&] { prompt.endProgram(); }).join();
    QTRY_COMPARE(exitCode.load(), 0);
    setExitHandlerForTesting(nullptr);
}

QTEST_MAIN(ProgramStartupTest)
#include "program_startup_test.moc"
