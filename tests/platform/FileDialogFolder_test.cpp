// The file dialogs open in the folder last used, in this run and the next.
#include "FormFixture.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

TEST(DialogStartPathTest, FileThenRememberedFolderThenAsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString remembered = dir.path();
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString gone = dir.filePath(QStringLiteral("gone"));
    struct Case {
        const char* What;
        QString FileName, Folder, Start;
    } cases[] = {
        {"nothing chosen yet", QString(), remembered, remembered},
        {"a bare name goes into the folder", QStringLiteral("data.csv"), remembered, remembered + QStringLiteral("/data.csv")},
        {"a file chosen this run stays", elsewhere + QStringLiteral("/a.jpg"), remembered, elsewhere + QStringLiteral("/a.jpg")},
        {"a file in a folder that is gone", gone + QStringLiteral("/a.jpg"), remembered, remembered + QStringLiteral("/a.jpg")},
        {"no folder remembered", QStringLiteral("data.csv"), QString(), QStringLiteral("data.csv")},
        {"a remembered folder that is gone", QString(), gone, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(DialogStartPath(c.FileName, c.Folder).toStdString(), c.Start.toStdString());
    }
}

class RememberedFolderTest : public FormTest {
protected:
    void SetUp() override
    {
        // The settings of this test run live in a temporary folder, never the user's.
        const QString file = Settings().fileName();
        ASSERT_FALSE(file.startsWith(QDir::homePath())) << file.toStdString();
        Settings().remove(QStringLiteral("Folders"));
        FormTest::SetUp();
    }
    void TearDown() override
    {
        FormTest::TearDown();
        Settings().remove(QStringLiteral("Folders"));
    }
    static QSettings Settings()
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tracewise"), QStringLiteral("Tracewise"));
    }
    // A new run of the program: a new window, its dialogs still scripted.
    void Restart()
    {
        form.reset();
        form = std::make_unique<TForm1>(dialogs.get());
        ASSERT_FALSE(form->StartupFailed());
        form->show();
    }
    QString Folder(const char* name)
    {
        const QString path = Path(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
};

TEST_F(RememberedFolderTest, DialogsOpenWhereTheLastFileWasChosen)
{
    const QString scans = Folder("scans"), other = Folder("other");
    const QString chart = WriteImage(TestPicture(120, 80), QStringLiteral("scans/chart.png"));

    dialogs->ExpectFile(std::nullopt);
    form->LoadImgBtnClick();
    EXPECT_EQ(dialogs->LastStart, QString()) << "nothing remembered yet";

    LoadImage(chart);
    ASSERT_TRUE(S().ImageLoaded);

    // The next run: the picture dialog opens in the scans folder, and so does a dialog that
    // has never been used, for want of its own.
    Restart();
    dialogs->ExpectFile(std::nullopt);
    form->LoadImgBtnClick();
    EXPECT_EQ(dialogs->LastStart, scans);
    EXPECT_FALSE(S().ImageLoaded) << "a cancelled dialog loads nothing";
    dialogs->ExpectFile(std::nullopt);
    form->SaveDialog1.FileName = QStringLiteral("series.csv");
    EXPECT_FALSE(form->SaveDialog1.Execute());
    EXPECT_EQ(dialogs->LastStart, QDir(scans).filePath(QStringLiteral("series.csv")));

    // A data file saved in another folder: the save dialog keeps that one, the pictures theirs.
    dialogs->ExpectFile(QDir(other).filePath(QStringLiteral("series.csv")));
    EXPECT_TRUE(form->SaveDialog1.Execute());
    Restart();
    dialogs->ExpectFile(std::nullopt);
    form->SaveDialog1.FileName = QString();
    form->SaveDialog1.Execute();
    EXPECT_EQ(dialogs->LastStart, other);
    dialogs->ExpectFile(std::nullopt);
    form->LoadImgBtnClick();
    EXPECT_EQ(dialogs->LastStart, scans);
    // The open dialog has no folder of its own: it takes the last one any dialog used.
    dialogs->ExpectFile(std::nullopt);
    form->OpenDialog1.Execute();
    EXPECT_EQ(dialogs->LastStart, other);
}

} // namespace
