// The tip of the day: random first tip, stepping with wrap-around, the per-user
// "show at start-up" tick, and a language without tips.
#include "platform/Gbk.h"
#include "platform/LangFile.h"
#include "platform/Session.h"
#include "storage/Settings.h"
#include "storage/datamod.h"
#include "support/TestSupport.h"
#include "ui/TipOfDay.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace tessarin;

namespace
{

// The tip file built in init() joins these three with blank lines, and the tests compare the memo
// text with them. The file's tips must therefore split back into exactly these strings, in this
// order, with index 0 to 2 matching.
const QStringList kTips = {QStringLiteral("第一条提示"), QStringLiteral("第二条提示"),
                           QStringLiteral("第三条提示")};

// A failed QVERIFY here returns only from this helper. The test is still marked failed, but init()
// goes on to its next step.
void writeGbk(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(toGbk(text));
}

// The form must hold a QPlainTextEdit named Memo1. The result of findChild is used without a null
// check.
QString memoText(QWidget *form)
{
    return form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
}

// Returns null when the form has no push button of that object name.
QPushButton *button(QWidget *form, const char *name)
{
    return form->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Runs the Help command; `answer` acts on the window while it is shown modally.
void runTipCommand(const std::function<void(QDialog *)> &answer)
{
    bool answered = false;
    // The zero-delay timer runs the lambda only once ShowTipOfDay's modal loop processes events,
    // so `form` is the window being shown. `answered` is captured by reference. It stays valid
    // because the test reads it only after ShowTipOfDay returns.
    QTimer::singleShot(0, qApp, [&] {
        auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        answer(form);
        answered = true;
        // An answer may already have closed the window, for example by clicking btnClose.
        // Otherwise reject() ends the modal loop so that ShowTipOfDay can return.
        if (form->isVisible()) form->reject();
    });
    ShowTipOfDay();
    // Stays false if ShowTipOfDay returned without the queued lambda having run, that is, when no
    // modal window was shown.
    QVERIFY(answered);
}

} // namespace

class TestTipOfDay : public QObject
{
    Q_OBJECT
private:
    // Each test gets a fresh staged folder that serves as the program folder, holding language/
    // and the data module's files.
    std::unique_ptr<test::StagedFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;

    // Relies on path() ending in a separator, so that "language/" is appended as a subfolder.
    QString languageFolder() const { return m_folder->path() + QStringLiteral("language/"); }

private Q_SLOTS:
    void init()
    {
        // Resets the global session and drops any open language file, so the previous test's
        // language and user do not carry over.
        session() = Session();
        CloseLangFile();
        m_folder = std::make_unique<test::StagedFolder>(false);
        QVERIFY(QDir().mkpath(languageFolder()));
        // C is the window caption. NoTips is the memo text shown when there is no tip file, as
        // checked in languageWithoutTips.
        writeGbk(languageFolder() + QStringLiteral("中文(中国).ini"),
                 QStringLiteral("[TipOfDayFrm]\nC=每日提示\nNoTips=没有提示。\n"));
        writeGbk(languageFolder() + QStringLiteral("中文(中国).tip"),
                 kTips.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n"));
        // Matches the base name of both files, so the .ini and the .tip of this language are the
        // ones used.
        session().LangName = QStringLiteral("中文(中国)");

        m_dm = std::make_unique<Tdm>();
        m_dm->setProgramFolder(m_folder->path());
        // The per-user start-up tick is kept through this settings store, so the data module must
        // have its program folder before the store is installed.
        installSettingsStore(&m_dm->sysdef, &m_dm->SysQry);
        session().CurUserName = QStringLiteral("张三");
    }

    void cleanup()
    {
        // The store holds pointers into m_dm, so it is uninstalled before m_dm is destroyed.
        installSettingsStore(nullptr, nullptr);
        m_dm.reset();
        m_folder.reset();
    }

    void stepsWrapAround()
    {
        TTipOfDayFrm form;
        form.setTips(LoadTips(TipFilePath()));
        form.show();
        QVERIFY(form.tipIndex() >= 0);
        // The first index is random. The loop ends because each click advances the index through
        // all three tips.
        while (form.tipIndex() != 2)
            QTest::mouseClick(button(&form, "btnNext"), Qt::LeftButton);
        QCOMPARE(memoText(&form), kTips[2]);
        QTest::mouseClick(button(&form, "btnNext"), Qt::LeftButton);
        // Next from the last tip (2) wraps to 0, and Last from 0 wraps back to 2.
        QCOMPARE(form.tipIndex(), 0);
        QCOMPARE(memoText(&form), kTips[0]);
        QTest::mouseClick(button(&form, "btnLast"), Qt::LeftButton);
        QCOMPARE(form.tipIndex(), 2);
        QCOMPARE(memoText(&form), kTips[2]);
    }

    // Every tip comes first at some opening (300 openings miss one with chance 3·(2/3)^300).
    void everyTipComesFirst()
    {
        QSet<QString> first;
        // Stops as soon as all three tips have been seen first.
        for (int opening = 0; opening < 300 && first.size() < kTips.size(); ++opening) {
            TTipOfDayFrm form;
            form.setTips(LoadTips(TipFilePath()));
            form.show();
            first << memoText(&form);
        }
        QCOMPARE(first, QSet<QString>(kTips.cbegin(), kTips.cend()));
    }

    // Unticking "show at start-up" keeps the tip from that user's next start only, however
    // the window was closed.
    void showAtStartIsPerUser()
    {
        // A user with no stored choice gets the tip window at start-up.
        QVERIFY(ShowTipAtStartUp());
        runTipCommand([](QDialog *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("每日提示"));
            QVERIFY(kTips.contains(memoText(form)));
            auto *tick = form->findChild<QCheckBox *>(QStringLiteral("cbShowAtStart"));
            QVERIFY(tick->isChecked());
            tick->setChecked(false);
            QTest::mouseClick(button(form, "btnClose"), Qt::LeftButton);
        });
        QVERIFY(!ShowTipAtStartUp());

        session().CurUserName = QStringLiteral("李四");
        // The first user's unticking did not affect this second user.
        QVERIFY(ShowTipAtStartUp());
        runTipCommand([](QDialog *form) {
            form->findChild<QCheckBox *>(QStringLiteral("cbShowAtStart"))->setChecked(false);
            form->reject(); // closed with Escape or the close box
        });
        QVERIFY(!ShowTipAtStartUp());

        // Back to the first user: the stored unticked state shows in the box. Re-ticking it and
        // leaving the window open lets runTipCommand close it with reject(), which still saves the
        // tick.
        session().CurUserName = QStringLiteral("张三");
        runTipCommand([](QDialog *form) {
            auto *tick = form->findChild<QCheckBox *>(QStringLiteral("cbShowAtStart"));
            QVERIFY(!tick->isChecked());
            tick->setChecked(true);
        });
        QVERIFY(ShowTipAtStartUp());
    }

    // Without a tip file the start-up skips the window and the Help command says so.
    void languageWithoutTips()
    {
        // TipFilePath() points at 中文(中国).tip. Removing it leaves the language without tips.
        QVERIFY(QFile::remove(TipFilePath()));
        QVERIFY(!ShowTipAtStartUp());
        runTipCommand([](QDialog *form) {
            QCOMPARE(memoText(form), QStringLiteral("没有提示。"));
            // With no tips there is nothing to step through, so both stepping buttons are
            // disabled.
            QVERIFY(!button(form, "btnNext")->isEnabled());
            QVERIFY(!button(form, "btnLast")->isEnabled());
        });
    }

    // A system language without a file of its own reads English.ini, and so English.tip.
    void tipsFollowTheLanguageFileInUse()
    {
        writeGbk(languageFolder() + QStringLiteral("English.ini"),
                 QStringLiteral("[Misc]\nSoftName=Tessarin\n"));
        session().LangName = QStringLiteral("English (United States)");
        // Closing the language file makes the next lookup resolve the new LangName. That name has
        // no .ini of its own, so English.ini is used and the .tip path follows it.
        CloseLangFile();
        QCOMPARE(TipFilePath(), languageFolder() + QStringLiteral("English.tip"));
    }
};

QTEST_MAIN(TestTipOfDay)
#include "test_tipofday.moc"
